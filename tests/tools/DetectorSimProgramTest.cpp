// The detector-sim program, run as a child the way a script or test runs it.
#include "COMUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Owns one child process and the parent's ends of two pipes, to its standard input and from its
// standard output. A child not yet reaped when the object goes is killed, so a failed assertion
// leaves no process behind.
class TSimProcess {
public:
    explicit TSimProcess(std::vector<std::string> Arguments) {
        int In[2];
        int Out[2];
        if (pipe(In) != 0 || pipe(Out) != 0) {
            return;
        }
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, In[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // A copy of In[1] left open in the child would keep its own input from ever ending, and
        // CloseStdin would have no effect.
        for (const int Fd : {In[0], In[1], Out[0], Out[1]}) {
            posix_spawn_file_actions_addclose(&Actions, Fd);
        }
        Arguments.insert(Arguments.begin(), DETECTOR_SIM_PATH);
        // The pointers lead into Arguments, which must not change between here and the spawn.
        std::vector<char*> Argv;
        for (std::string& Argument : Arguments) {
            Argv.push_back(Argument.data());
        }
        Argv.push_back(nullptr);
        if (posix_spawn(&FPid, DETECTOR_SIM_PATH, &Actions, nullptr, Argv.data(), environ) != 0) {
            FPid = -1;
        }
        posix_spawn_file_actions_destroy(&Actions);
        // With the parent's copy of Out[1] still open, FirstLine would never see the end of output
        // from a child that has exited.
        close(In[0]);
        close(Out[1]);
        FStdin = In[1];
        FStdout = Out[0];
    }
    ~TSimProcess() {
        CloseStdin();
        if (FStdout >= 0) {
            close(FStdout);
        }
        // Once WaitExit has reaped the child, its number may belong to another process and must
        // not be signalled.
        if (FPid > 0 && !FExited) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }

    // Standard output up to the first line end, waiting at most `Timeout`.
    std::string FirstLine(std::chrono::milliseconds Timeout = 5000ms) {
        std::string Line;
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        while (std::chrono::steady_clock::now() < Deadline) {
            pollfd Wait{FStdout, POLLIN, 0};
            // Short waits let the deadline be checked again. A closed pipe also wakes poll, and
            // the read below then returns 0 and ends the loop.
            if (poll(&Wait, 1, 50) <= 0) {
                continue;
            }
            char Char = 0;
            if (read(FStdout, &Char, 1) != 1 || Char == '\n') {
                break;
            }
            Line += Char;
        }
        return Line;
    }

    void CloseStdin() {
        if (FStdin >= 0) {
            close(FStdin);
            FStdin = -1;
        }
    }

    // Needs a started child: kill with -1 would address every process the caller may signal.
    void Signal(int Number) const { kill(FPid, Number); }

    // The exit status, or -1 when the child has not ended within `Timeout`.
    int WaitExit(std::chrono::milliseconds Timeout = 5000ms) {
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        while (std::chrono::steady_clock::now() < Deadline) {
            int Status = 0;
            if (waitpid(FPid, &Status, WNOHANG) == FPid) {
                FExited = true;
                // A death by signal reads as 128 plus its number: SIGTERM, 15, gives 143 and
                // cannot pass for a clean 0.
                return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // Tells that the child was started; it stays true after the child has ended.
    bool Running() const { return FPid > 0; }

private:
    pid_t FPid = -1;
    int FStdin = -1;
    int FStdout = -1;
    bool FExited = false;
};

std::string Reply(TCOMHandle Port) {
    std::string All;
    const auto Deadline = std::chrono::steady_clock::now() + 2000ms;
    // Searches everything received so far, since "OK" and its line end may arrive in separate
    // reads.
    while (All.find("OK\r\n") == std::string::npos && std::chrono::steady_clock::now() < Deadline) {
        std::string Part;
        ReadCOMString(Port, Part);
        All += Part;
        std::this_thread::sleep_for(5ms);
    }
    return All;
}

TEST(DetectorSimProgram, servesUntilItsInputEnds) {
    TSimProcess Sim({"--firmware", "TKC3.001.009", "--loop", "no"});
    ASSERT_TRUE(Sim.Running());
    const std::string Path = Sim.FirstLine();
    ASSERT_FALSE(Path.empty());

    TCOMHandle Port = NoCOMPort;
    ASSERT_TRUE(OpenCOMPort(Path, 19200, Port));
    WriteCOMString(Port, "+v\r");
    EXPECT_EQ(Reply(Port), "TKC3.001.009\r\nOK\r\n");
    WriteCOMString(Port, "+ms\r");
    EXPECT_EQ(Reply(Port), "00\r\nOK\r\n");
    CloseCOMPort(Port);

    Sim.CloseStdin();
    EXPECT_EQ(Sim.WaitExit(), 0);
}

TEST(DetectorSimProgram, endsCleanlyOnTerminate) {
    TSimProcess Sim({"--fault", "silent"});
    ASSERT_FALSE(Sim.FirstLine().empty());
    // The line read above shows that the program is up; sent too early, the signal could end it by
    // default action, which reads as 143.
    Sim.Signal(SIGTERM);
    EXPECT_EQ(Sim.WaitExit(), 0);
}

TEST(DetectorSimProgram, refusesABadOption) {
    TSimProcess Sim({"--fault", "sometimes"});
    EXPECT_EQ(Sim.FirstLine(), "");
    EXPECT_EQ(Sim.WaitExit(), 2);
}

} // namespace
