// The text forms of reading and writing, the same on every platform.
#include "serial/COMUtils.h"

#include <algorithm>

void ReadCOMString(TCOMHandle Handle, std::string& Text) {
    Text.clear();
    std::vector<std::uint8_t> Buffer(COMReadBufferSize);
    const int Count = ReadCOM(Handle, Buffer.data(), Buffer.size());
    if (Count <= 0) {
        return;
    }
    std::replace(Buffer.begin(), Buffer.begin() + Count, std::uint8_t{0}, std::uint8_t{' '});
    Text.assign(reinterpret_cast<const char*>(Buffer.data()), static_cast<std::size_t>(Count));
}

std::size_t WriteCOMString(TCOMHandle Handle, const std::string& Text) {
    return WriteCOM(Handle, Text.data(), Text.size());
}
