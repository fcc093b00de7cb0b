/*
 * Reads steady time, unmoved by system clock changes, and blocks the calling thread to sleep.
 */
#include "protocol/TClock.h"

#include <chrono>
#include <thread>

std::uint32_t TSystemClock::GetTickCount() {
    const auto Now = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits: 4294967297 ms reads as 1.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Now).count());
}

void TSystemClock::Sleep(std::uint32_t Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}
