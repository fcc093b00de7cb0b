/*
 * Keeps the newest bytes and counts those let go.
 */
#include "protocol/TReplyBuffer.h"

void TReplyBuffer::Append(const std::string& Part) {
    if (Part.size() >= FLimit) {
        // The held text goes too: limit 4, "ab" held, "cdefgh" added drops 2 + 2 and leaves
        // "efgh".
        FDropped += FText.size() + (Part.size() - FLimit);
        FText.assign(Part, Part.size() - FLimit, FLimit);
        return;
    }
    FText += Part;
    if (FText.size() > FLimit) {
        const std::size_t Excess = FText.size() - FLimit;
        FText.erase(0, Excess);
        FDropped += Excess;
    }
}

void TReplyBuffer::Clear() {
    FText.clear();
    FDropped = 0;
}
