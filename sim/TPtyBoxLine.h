// A detector box's line on a pseudo-terminal: the port opens its slave by
// name (PortPath), the box reads and writes the master. POSIX only.
#pragma once

#include "sim/TBoxLine.h"

#include <string>

class TPtyBoxLine : public TBoxLine {
public:
    TPtyBoxLine() = default;
    ~TPtyBoxLine() override;
    TPtyBoxLine(const TPtyBoxLine&) = delete;
    TPtyBoxLine& operator=(const TPtyBoxLine&) = delete;

    // Creates the pseudo-terminal; true when it is there.
    bool Open();
    std::string PortPath() const { return FPortPath; }

    std::string Take() override;
    // Waits until the port's side holds the bytes: the pseudo-terminal
    // hands them over a moment later, and the next read must find them.
    void Deliver(const std::string& Bytes) override;

private:
    int FMaster = -1;
    int FSlave = -1; // keeps the line alive between opens, and tells what it holds
    std::string FPortPath;
};
