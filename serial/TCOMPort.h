// The system's serial port behind TPort: the serial functions of COMUtils on
// the port handle this object holds, with the line settings the port had
// before, given back when it is closed.
#pragma once

#include "serial/COMUtils.h"
#include "serial/TPort.h"

class TCOMPort : public TPort {
public:
    TCOMPort() = default;
    // Closes the port if it is still open.
    ~TCOMPort() override;
    TCOMPort(const TCOMPort&) = delete;
    TCOMPort& operator=(const TCOMPort&) = delete;

    bool Open(const std::string& Name, std::uint32_t Baud, TCOMOpenError& Error) override;
    bool IsOpen() const override { return FHPort != NoCOMPort; }
    TCOMReadStatus Read(std::string& Text) override;
    std::size_t Write(const std::string& Bytes) override;
    bool Close() override;

    // The handle, NoCOMPort when closed.
    TCOMHandle Handle() const { return FHPort; }

private:
    TCOMHandle FHPort = NoCOMPort;
    TCOMLineBackup FBackup;
};
