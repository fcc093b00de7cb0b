/*
 * Gathers bytes in Pending and hands on a command at each line end; with LineFeedEnds, CR LF still
 * gives one command, as the LF finds Pending empty.
 */
#include "sim/CommandLines.h"

#include <utility>

void SplitCommandLines(const std::string& Bytes, std::string& Pending, bool LineFeedEnds,
                       const std::function<void(std::string Command)>& OnCommand) {
    for (const char Char : Bytes) {
        if (Char == '\n' && !LineFeedEnds) {
            continue;
        }
        if (Char != '\r' && Char != '\n') {
            Pending += Char;
            continue;
        }
        if (!Pending.empty()) {
            std::string Command = std::move(Pending);
            // A moved-from string has no promised content.
            Pending.clear();
            OnCommand(std::move(Command));
        }
    }
}
