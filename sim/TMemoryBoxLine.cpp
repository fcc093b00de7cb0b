/*
 * Two byte strings carry the traffic: Write appends to the one Take empties, and Deliver appends
 * to the one Read drains from the front.
 */
#include "sim/TMemoryBoxLine.h"

#include <algorithm>
#include <utility>

bool TMemoryBoxLine::Open(const std::string& /*Name*/, std::uint32_t /*Baud*/,
                          TCOMOpenError& Error) {
    Error = {};
    FOpen = true;
    FToBox.clear();
    FToPort.clear();
    return true;
}

// As the system's port reads: at most a buffer's worth, zero bytes as blanks.
TCOMReadStatus TMemoryBoxLine::Read(std::string& Text) {
    Text.clear();
    if (!FOpen || FToPort.empty()) {
        return TCOMReadStatus::Nothing;
    }
    // What exceeds one buffer stays queued in order, so a long delivery takes several reads.
    const std::size_t Count = std::min(FToPort.size(), COMReadBufferSize);
    Text.assign(FToPort, 0, Count);
    FToPort.erase(0, Count);
    std::replace(Text.begin(), Text.end(), '\0', ' ');
    return TCOMReadStatus::Bytes;
}

std::size_t TMemoryBoxLine::Write(const std::string& Bytes) {
    if (!FOpen) {
        return 0;
    }
    FToBox += Bytes;
    return Bytes.size();
}

bool TMemoryBoxLine::Close() {
    FOpen = false;
    return true;
}

std::string TMemoryBoxLine::Take() {
    return std::exchange(FToBox, {});
}

void TMemoryBoxLine::Deliver(const std::string& Bytes) {
    // Not tied to FOpen: bytes delivered while closed wait here, until the next Open clears them.
    FToPort += Bytes;
}
