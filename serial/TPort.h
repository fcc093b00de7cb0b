// One serial line as the detector session uses it: opened by name, read for
// what has come, written, closed. Each call says how it went. TCOMPort is
// the system's serial port; a test can give the session a line of its own.
#pragma once

#include "serial/COMUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TPort {
public:
    virtual ~TPort() = default;

    // Opens and prepares `Name` at `Baud`, closing nothing first. False when
    // it could not be opened; `Error` then says why.
    virtual bool Open(const std::string& Name, std::uint32_t Baud, TCOMOpenError& Error) = 0;
    virtual bool IsOpen() const = 0;
    // What is waiting, as 8-bit text with zero bytes as blanks: Bytes, or
    // Nothing (Text empty), or Gone when the device has gone away (Text
    // empty). A port that is not open has nothing.
    virtual TCOMReadStatus Read(std::string& Text) = 0;
    // The number of bytes written; 0 when the write failed.
    virtual std::size_t Write(const std::string& Bytes) = 0;
    // True when the port is closed or none was open; false when the system
    // refused to close it, which then stays open.
    virtual bool Close() = 0;
};
