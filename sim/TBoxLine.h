// The line between a detector box and the port the session reads, seen from
// the box: what the port has written, and the way back to it. A
// pseudo-terminal (TPtyBoxLine) for a program that opens the port by name,
// or a line in memory that is the session's port itself.
#pragma once

#include <string>

class TBoxLine {
public:
    virtual ~TBoxLine() = default;

    // Every byte the port has written since the last call, in order.
    virtual std::string Take() = 0;
    // Sends `Bytes` to the port; once it returns, the port's next read
    // finds them.
    virtual void Deliver(const std::string& Bytes) = 0;
};
