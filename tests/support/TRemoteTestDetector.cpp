/*
 * Controls a detector in another process by lines of text on a second port. Ask sends a request
 * and collects the reply; AskOk accepts only a plain "ok", while Commands and State read a counted
 * list and three numbers. The control port is opened by the first request and kept until the
 * destructor. Failures go to gtest through ADD_FAILURE, which does not stop the test, so callers
 * also get an empty list, false or -1.
 */
#include "tests/support/TRemoteTestDetector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <thread>

namespace {

constexpr std::uint32_t ControlBaud = 115200;
constexpr auto ReplyTimeout = std::chrono::seconds(5);

} // namespace

TRemoteTestDetector::TRemoteTestDetector(std::string Port, std::string ControlPort)
    : FPort(std::move(Port)), FControlPort(std::move(ControlPort)) {}

TRemoteTestDetector::~TRemoteTestDetector() {
    CloseCOMPort(FControl);
}

std::vector<std::string> TRemoteTestDetector::Ask(const std::string& Request, bool Counted) const {
    if (FControl == NoCOMPort) {
        TCOMOpenError Error;
        if (!OpenCOMPort(FControlPort, ControlBaud, FControl, &Error)) {
            ADD_FAILURE() << "cannot open the simulator's control line " << FControlPort << ": "
                          << Error.SystemText;
            return {};
        }
    }
    std::string Stale;
    ReadCOMString(FControl, Stale); // what an earlier, given-up request left
    const std::string Line = Request + "\n";
    if (WriteCOMString(FControl, Line) != Line.size()) {
        ADD_FAILURE() << "cannot send \"" << Request << "\" to the simulator";
        return {};
    }

    std::vector<std::string> Lines;
    std::string Partial;
    std::size_t Wanted = 1;
    // One deadline covers the whole reply and is not extended when bytes arrive. It is looked at
    // only after an empty read.
    const auto Deadline = std::chrono::steady_clock::now() + ReplyTimeout;
    while (Lines.size() < Wanted) {
        std::string Got;
        ReadCOMString(FControl, Got);
        if (Got.empty()) {
            if (std::chrono::steady_clock::now() > Deadline) {
                ADD_FAILURE() << "the simulator did not answer \"" << Request << "\"";
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Partial is kept between reads, so a line that arrives in pieces is still put together
        // whole.
        for (const char Char : Got) {
            if (Char != '\n') {
                Partial += Char;
                continue;
            }
            Lines.push_back(Partial);
            Partial.clear();
            // Only the first line can carry the count. "ok 3" raises Wanted from 1 to 4, that line
            // and three more, while a plain "ok" leaves it at 1.
            if (Lines.size() == 1 && Counted && Lines[0].rfind("ok ", 0) == 0) {
                Wanted += std::stoul(Lines[0].substr(3));
            }
        }
    }
    return Lines;
}

bool TRemoteTestDetector::AskOk(const std::string& Request) const {
    const std::vector<std::string> Reply = Ask(Request);
    if (Reply.empty() || Reply[0] != "ok") {
        ADD_FAILURE() << "the simulator refused \"" << Request
                      << "\": " << (Reply.empty() ? "" : Reply[0]);
        return false;
    }
    return true;
}

bool TRemoteTestDetector::Start(const TSimOptions& Options) {
    std::string Request = "reset";
    for (const std::string& Word : SimOptionArguments(Options)) {
        // One word each on the control line.
        if (Word.empty() || Word.find_first_of(" \t\r\n") != std::string::npos) {
            ADD_FAILURE() << "the control line cannot carry \"" << Word << "\"";
            return false;
        }
        Request += " " + Word;
    }
    return AskOk(Request);
}

std::vector<std::string> TRemoteTestDetector::Commands() const {
    std::vector<std::string> Reply = Ask("commands", true);
    if (Reply.empty() || Reply[0].rfind("ok ", 0) != 0) {
        ADD_FAILURE() << "no command list from the simulator";
        return {};
    }
    // The first line holds only the count, so it is dropped to leave the commands.
    Reply.erase(Reply.begin());
    return Reply;
}

int TRemoteTestDetector::State(int Index) const {
    const std::vector<std::string> Reply = Ask("state");
    std::istringstream Words(Reply.empty() ? std::string() : Reply[0]);
    std::string Ok;
    // The order is loop mode, tamper mode, overlaps: "ok 1 0 2" gives 2 for Index 2. Index is not
    // checked and must be 0 to 2.
    int Values[3] = {-1, -1, -1};
    Words >> Ok >> Values[0] >> Values[1] >> Values[2];
    // A missing or non-numeric value puts the stream in a failed state, so a short reply is caught
    // here too.
    if (Ok != "ok" || !Words) {
        ADD_FAILURE() << "no state from the simulator";
        return -1;
    }
    return Values[Index];
}

void TRemoteTestDetector::SetFault(TSimFault Fault) {
    AskOk("fault " + SimFaultName(Fault));
}

void TRemoteTestDetector::SetDelay(unsigned DelayMs) {
    AskOk("delay " + std::to_string(DelayMs));
}
