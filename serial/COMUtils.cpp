// The text forms of reading and writing, the same on every platform.
#include "serial/COMUtils.h"

#include <algorithm>

// Reads go through ReadCOMWaiting and writes through WriteCOM; the code here only converts between
// bytes and text and chooses which part of the outcome the caller sees.
int ReadCOM(TCOMHandle Handle, std::uint8_t* Buffer, std::size_t Size) {
    int Count = 0;
    (void)ReadCOMWaiting(Handle, Buffer, Size, Count);
    return Count;
}

TCOMReadStatus ReadCOMText(TCOMHandle Handle, std::string& Text) {
    Text.clear();
    std::vector<std::uint8_t> Buffer(COMReadBufferSize);
    int Count = 0;
    const TCOMReadStatus Status = ReadCOMWaiting(Handle, Buffer.data(), Buffer.size(), Count);
    if (Count <= 0) {
        // Keeps the rule that Bytes comes only with a non-empty Text; a failed read (Count -1)
        // passes on as Gone.
        return Status == TCOMReadStatus::Bytes ? TCOMReadStatus::Nothing : Status;
    }
    // Replaced one for one, so the length holds: 41 00 42 becomes "A B".
    std::replace(Buffer.begin(), Buffer.begin() + Count, std::uint8_t{0}, std::uint8_t{' '});
    Text.assign(reinterpret_cast<const char*>(Buffer.data()), static_cast<std::size_t>(Count));
    return TCOMReadStatus::Bytes;
}

void ReadCOMString(TCOMHandle Handle, std::string& Text) {
    (void)ReadCOMText(Handle, Text);
}

std::size_t WriteCOMString(TCOMHandle Handle, const std::string& Text) {
    // The length comes from size(), so zero bytes inside Text are sent too.
    return WriteCOM(Handle, Text.data(), Text.size());
}
