// The window program's command line, run as an installer runs it: the help
// and the version without a display, a line it cannot read, no display at
// all, and the rules file it is given.
#include "tests/support/ReadAndClosed.h"
#include "tests/support/TChildProcess.h"
#include "tests/support/TTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// The window program with no display in its environment, and `Arguments`.
class TWindowProgram : public TChildProcess {
public:
    explicit TWindowProgram(const Strings& Arguments)
        : TChildProcess("/usr/bin/env", WithoutDisplay(Arguments), TOutput::Pipe, TOutput::Pipe) {}

private:
    static Strings WithoutDisplay(const Strings& Arguments) {
        Strings Line{
            "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", DETECTOR_SETUP_PATH};
        Line.insert(Line.end(), Arguments.begin(), Arguments.end());
        return Line;
    }
};

// --help and --version print and end, with no display needed; a line that
// cannot be read, or no display to open a window on, is one line on stderr
// and its status (2, 1), never Qt's abort.
TEST(WindowProgram, helpVersionAndFailuresNeedNoDisplay) {
    const struct {
        Strings Arguments;
        int Status;
        Strings Output;    // each a part of stdout
        const char* Error; // part of stderr, which is one line; "" for none
    } Cases[] = {
        {{"--help"},
         0,
         {"detector-setup " DS_VERSION "\n", "--port ПОРТ", "--rules ФАЙЛ", "--series",
          "/etc/detector-setup/settings.ini", "man detector-setup"},
         ""},
        {{"-h", "--series"}, 0, {"--port ПОРТ"}, ""},
        {{"--version"}, 0, {"detector-setup " DS_VERSION "\n"}, ""},
        {{"--rules"}, 2, {}, "не указано значение для --rules (см. detector-setup --help)"},
        {{}, 1, {}, "нет дисплея"},
        {{"--series", "--port", "/dev/ttyUSB0"}, 1, {}, "нет дисплея"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Arguments));
        TWindowProgram Window(C.Arguments);
        EXPECT_EQ(Window.WaitExit(10s), C.Status) << Window.Errors();
        for (const std::string& Part : C.Output) {
            EXPECT_NE(Window.Output().find(Part), std::string::npos) << Part << Window.Output();
        }
        if (C.Output.empty()) {
            EXPECT_EQ(Window.Output(), "");
        }
        if (*C.Error == '\0') {
            EXPECT_EQ(Window.Errors(), "");
        } else {
            EXPECT_NE(Window.Errors().find(C.Error), std::string::npos) << Window.Errors();
            EXPECT_EQ(std::count(Window.Errors().begin(), Window.Errors().end(), '\n'), 1)
                << Window.Errors();
        }
    }
}

// The window reads the rules file named with --rules, its name apart or
// after "=", when it first shows; a Qt platform chosen with -platform is a
// display enough.
TEST(WindowProgram, readsTheRulesFileItIsGiven) {
    const TTempDir Dir("app_tests-window-rules");
    const std::string Rules = Dir.Write("site.ini", "[LOOP]\r\nTQH3.001=6..99\r\n[TAMPER]\r\n");
    for (const Strings& Given : {Strings{"--rules", Rules}, Strings{"--rules=" + Rules}}) {
        SCOPED_TRACE(testing::PrintToString(Given));
        const int Watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(Watch, 0);
        ASSERT_GE(inotify_add_watch(Watch, Dir.Path().c_str(), IN_CLOSE_NOWRITE), 0);
        Strings Arguments{"-platform", "offscreen"};
        Arguments.insert(Arguments.end(), Given.begin(), Given.end());
        TWindowProgram Window(Arguments);
        const bool Read = ReadAndClosed(Watch, "site.ini", 10s);
        close(Watch);
        EXPECT_TRUE(Read) << Window.Errors();
        EXPECT_EQ(Window.WaitExit(300ms), -1) << Window.Errors();
        Window.Signal(SIGTERM);
        EXPECT_EQ(Window.WaitExit(5s), 0);
    }
}

} // namespace
