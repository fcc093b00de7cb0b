// What one wait has taken from the line, bounded: a detector that floods the
// line costs at most `Limit` bytes, the latest ones, and the bytes let go
// are counted so that the log can say how many there were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TReplyBuffer {
public:
    explicit TReplyBuffer(std::size_t Limit) : FLimit(Limit) {}

    // Adds `Part`; the oldest bytes go once more than `Limit` are held.
    void Append(const std::string& Part);
    void Clear();

    const std::string& Text() const { return FText; }
    bool Empty() const { return FText.empty(); }
    // Bytes let go since the last Clear.
    std::uint64_t Dropped() const { return FDropped; }

private:
    std::size_t FLimit;
    std::string FText;
    std::uint64_t FDropped = 0;
};
