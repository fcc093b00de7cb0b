// A serial line in memory between the session's port and a detector box
// (sim/TDetectorBox): the session opens, writes and reads it as its TPort,
// the box takes what was written and delivers its replies as its TBoxLine.
// Nothing is on its way: what one side sent is there for the other at once,
// and the box moves only when it is stepped on the test's clock, so a test
// on the fake clock never races. Standard C++ only: it runs in every build.
#pragma once

#include "serial/TPort.h"
#include "sim/TBoxLine.h"

#include <string>

class TMemoryBoxLine : public TPort, public TBoxLine {
public:
    // The port's side, under any name. Opening purges both directions, as
    // a real port's open does.
    bool Open(const std::string& Name, std::uint32_t Baud, TCOMOpenError& Error) override;
    bool IsOpen() const override { return FOpen; }
    TCOMReadStatus Read(std::string& Text) override;
    std::size_t Write(const std::string& Bytes) override;
    bool Close() override;

    // The box's side.
    std::string Take() override;
    void Deliver(const std::string& Bytes) override;

private:
    bool FOpen = false;
    std::string FToBox;  // written by the port, not yet taken by the box
    std::string FToPort; // delivered by the box, not yet read by the port
};
