#include "sim/CommandLines.h"

#include <unistd.h>

#include <utility>

void TakeCommandLines(int Master, std::string& Pending, bool LineFeedEnds,
                      const std::function<void(std::string Command)>& OnCommand) {
    char Buffer[4096];
    for (;;) {
        const ssize_t Got = read(Master, Buffer, sizeof(Buffer));
        if (Got <= 0) {
            return;
        }
        for (ssize_t Index = 0; Index < Got; ++Index) {
            const char Char = Buffer[Index];
            if (Char == '\n' && !LineFeedEnds) {
                continue;
            }
            if (Char != '\r' && Char != '\n') {
                Pending += Char;
                continue;
            }
            if (!Pending.empty()) {
                std::string Command = std::move(Pending);
                Pending.clear();
                OnCommand(std::move(Command));
            }
        }
    }
}
