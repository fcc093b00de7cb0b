#include "serial/TCOMPort.h"

TCOMPort::~TCOMPort() {
    CloseCOMPort(FHPort, &FBackup);
}

bool TCOMPort::Open(const std::string& Name, std::uint32_t Baud, TCOMOpenError& Error) {
    return OpenCOMPort(Name, Baud, FHPort, &Error, &FBackup);
}

TCOMReadStatus TCOMPort::Read(std::string& Text) {
    if (FHPort == NoCOMPort) {
        Text.clear();
        return TCOMReadStatus::Nothing;
    }
    return ReadCOMText(FHPort, Text);
}

std::size_t TCOMPort::Write(const std::string& Bytes) {
    return WriteCOMString(FHPort, Bytes);
}

bool TCOMPort::Close() {
    return CloseCOMPort(FHPort, &FBackup);
}
