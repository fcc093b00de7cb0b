/*
 * Answers text requests that set up and question a running detector. For each request TakeInput
 * receives, Answer calls the detector and builds the reply, and Send writes it with a closing
 * newline. Start must succeed first, since reading and writing both go through FMaster.
 */
#include "sim/TSimControl.h"

#include "sim/RawPty.h"

#include <cerrno>
#include <sstream>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// A reply that cannot go out within this time is dropped: nobody reads.
constexpr int SendTimeoutMs = 2000;

// Splits at any whitespace, so repeated blanks add no empty words and an option's value cannot
// contain a space.
std::vector<std::string> Words(const std::string& Text) {
    std::istringstream Stream(Text);
    std::vector<std::string> Result;
    for (std::string Word; Stream >> Word;) {
        Result.push_back(Word);
    }
    return Result;
}

} // namespace

TSimControl::~TSimControl() {
    for (int* Fd : {&FMaster, &FSlaveKeep}) {
        if (*Fd >= 0) {
            close(*Fd);
            *Fd = -1;
        }
    }
}

bool TSimControl::Start() {
    return OpenRawPty(FMaster, FSlaveKeep, FPortPath);
}

void TSimControl::TakeInput() {
    TakeCommandLines(FMaster, FInput, true,
                     [this](const std::string& Request) { Send(Answer(Request) + "\n"); });
}

std::string TSimControl::Answer(const std::string& Request) {
    const std::vector<std::string> Parts = Words(Request);
    if (Parts.empty()) {
        return "error empty request";
    }
    const std::string& Verb = Parts[0];
    if (Verb == "reset") {
        // The verb and whole pairs make an odd count: "reset --delay 50" has 3 words, "reset
        // --delay" has 2.
        if (Parts.size() % 2 == 0) {
            return "error an option without its value";
        }
        // Starts from the defaults, so an option left out goes back to its default. The restart
        // comes after every pair has parsed; a bad one leaves the detector running as it was.
        TSimOptions Options;
        for (std::size_t Index = 1; Index + 1 < Parts.size(); Index += 2) {
            const std::string Error = ApplySimOption(Parts[Index], Parts[Index + 1], Options);
            if (!Error.empty()) {
                return "error " + Error;
            }
        }
        return FDetector.Restart(Options) ? "ok" : "error the detector is not running";
    }
    if ((Verb == "fault" || Verb == "delay") && Parts.size() == 2) {
        // Scratch options that only hold the parsed value: one field is passed on, and the
        // detector's other settings stay.
        TSimOptions Options;
        const std::string Error = ApplySimOption("--" + Verb, Parts[1], Options);
        if (!Error.empty()) {
            return "error " + Error;
        }
        if (Verb == "fault") {
            FDetector.SetFault(Options.Fault);
        } else {
            FDetector.SetDelay(Options.DelayMs);
        }
        return "ok";
    }
    if (Verb == "commands" && Parts.size() == 1) {
        const std::vector<std::string> Commands = FDetector.Commands();
        std::string Reply = "ok " + std::to_string(Commands.size());
        for (const std::string& Command : Commands) {
            Reply += "\n" + Command;
        }
        return Reply;
    }
    if (Verb == "state" && Parts.size() == 1) {
        return "ok " + std::to_string(FDetector.LoopMode()) + " " +
               std::to_string(FDetector.TamperMode()) + " " + std::to_string(FDetector.Overlaps());
    }
    // Known verbs with a wrong word count land here too, such as "delay" alone.
    return "error unknown request: " + Request;
}

void TSimControl::Send(const std::string& Text) {
    std::size_t Done = 0;
    // Grows by 10 for each pass without progress, even when poll returns early, and progress does
    // not reset it.
    int Waited = 0;
    while (Done < Text.size() && Waited < SendTimeoutMs) {
        const ssize_t Wrote = write(FMaster, Text.data() + Done, Text.size() - Done);
        if (Wrote > 0) {
            Done += static_cast<std::size_t>(Wrote);
            continue;
        }
        if (Wrote < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
        pollfd Wait{FMaster, POLLOUT, 0};
        poll(&Wait, 1, 10);
        Waited += 10;
    }
}
