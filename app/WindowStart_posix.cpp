// A display on X11 or Wayland, as the environment names it; output on the
// standard streams.
#include "app/WindowStart.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool Named(const char* Variable) {
    const char* Value = std::getenv(Variable);
    return Value != nullptr && *Value != '\0';
}

} // namespace

std::string MissingDisplay(const std::vector<std::string>& Arguments) {
    if (Named("DISPLAY") || Named("WAYLAND_DISPLAY") || Named("QT_QPA_PLATFORM"))
        return {};
    // Qt takes its options with one dash or two.
    for (std::size_t I = 1; I < Arguments.size(); ++I) {
        if (Arguments[I] == "-platform" || Arguments[I] == "--platform")
            return {};
    }
    return "detector-setup: окно открыть негде: нет дисплея (не заданы DISPLAY и "
           "WAYLAND_DISPLAY); без окна работает detector-setup-cli\n";
}

void TellUser(const std::string& Text, bool Error) {
    std::FILE* Stream = Error ? stderr : stdout;
    std::fwrite(Text.data(), 1, Text.size(), Stream);
    std::fflush(Stream);
}
