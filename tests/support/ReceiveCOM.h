// Polls ReadCOM until `Count` bytes have come or `TimeoutMs` has passed, for
// tests that wait for bytes sent from the other end of a line.
#pragma once

#include "serial/COMUtils.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

inline std::string ReceiveCOM(TCOMHandle Port, std::size_t Count, int TimeoutMs = 2000) {
    std::string Got;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    static std::uint8_t Buffer[COMReadBufferSize];
    while (Got.size() < Count && std::chrono::steady_clock::now() < Deadline) {
        const int Size = ReadCOM(Port, Buffer, sizeof(Buffer));
        if (Size > 0) {
            Got.append(reinterpret_cast<const char*>(Buffer), static_cast<std::size_t>(Size));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return Got;
}
