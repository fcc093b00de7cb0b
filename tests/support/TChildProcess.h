// Test fixture: a program run as a child, the way a script runs it. Its
// standard input is a pipe the test may close; its standard output and error
// are pipes the test reads (drained while it waits, so the child never
// blocks on them), /dev/null, or a pipe nobody reads any more. POSIX only,
// header only.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class TChildProcess {
public:
    enum class TOutput {
        Pipe,   // read by the test
        Null,   // /dev/null
        Broken, // a pipe whose reading end is already closed
        Closed, // no descriptor at all (">&-")
    };

    // `ErrTo`: a descriptor (a pseudo-terminal's slave, say) that becomes
    // the child's standard error instead of what `Err` says.
    TChildProcess(const std::string& Program, std::vector<std::string> Arguments,
                  TOutput Out = TOutput::Pipe, TOutput Err = TOutput::Null, int ErrTo = -1) {
        int In[2];
        if (pipe(In) != 0) {
            return;
        }
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, In[0], STDIN_FILENO);
        std::vector<int> ChildEnds{In[0]};
        const int Streams[2] = {STDOUT_FILENO, STDERR_FILENO};
        const TOutput Kinds[2] = {Out, Err};
        int* Ours[2] = {&FStdout, &FStderr};
        for (int I = 0; I < 2; ++I) {
            if (I == 1 && ErrTo >= 0) {
                posix_spawn_file_actions_adddup2(&Actions, ErrTo, STDERR_FILENO);
                continue;
            }
            if (Kinds[I] == TOutput::Closed) {
                posix_spawn_file_actions_addclose(&Actions, Streams[I]);
                continue;
            }
            if (Kinds[I] == TOutput::Null) {
                posix_spawn_file_actions_addopen(&Actions, Streams[I], "/dev/null", O_WRONLY, 0);
                continue;
            }
            int Ends[2];
            if (pipe(Ends) != 0) {
                continue;
            }
            posix_spawn_file_actions_adddup2(&Actions, Ends[1], Streams[I]);
            ChildEnds.push_back(Ends[1]);
            if (Kinds[I] == TOutput::Broken) {
                close(Ends[0]);
            } else {
                fcntl(Ends[0], F_SETFL, fcntl(Ends[0], F_GETFL) | O_NONBLOCK);
                *Ours[I] = Ends[0];
            }
        }
        for (const int Fd : ChildEnds) {
            posix_spawn_file_actions_addclose(&Actions, Fd);
        }
        posix_spawn_file_actions_addclose(&Actions, In[1]);
        for (const int Fd : {FStdout, FStderr}) {
            if (Fd >= 0) {
                posix_spawn_file_actions_addclose(&Actions, Fd);
            }
        }
        Arguments.insert(Arguments.begin(), Program);
        std::vector<char*> Argv;
        for (std::string& Argument : Arguments) {
            Argv.push_back(Argument.data());
        }
        Argv.push_back(nullptr);
        // The child starts with the signals' default actions and none
        // blocked, whatever the test runner set up for itself.
        posix_spawnattr_t Attributes;
        posix_spawnattr_init(&Attributes);
        sigset_t Signals;
        sigemptyset(&Signals);
        posix_spawnattr_setsigmask(&Attributes, &Signals);
        for (const int Number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            sigaddset(&Signals, Number);
        }
        posix_spawnattr_setsigdefault(&Attributes, &Signals);
        posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&FPid, Program.c_str(), &Actions, &Attributes, Argv.data(), environ) != 0) {
            FPid = -1;
        }
        posix_spawnattr_destroy(&Attributes);
        posix_spawn_file_actions_destroy(&Actions);
        for (const int Fd : ChildEnds) {
            close(Fd);
        }
        FStdin = In[1];
    }
    ~TChildProcess() {
        CloseStdin();
        for (const int Fd : {FStdout, FStderr}) {
            if (Fd >= 0) {
                close(Fd);
            }
        }
        if (FPid > 0 && !FExited) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Running() const { return FPid > 0; }

    // Standard output up to the first line end, waiting at most `Timeout`
    // and no longer than the output lasts (the child has closed it, or
    // ended).
    std::string FirstLine(std::chrono::milliseconds Timeout = std::chrono::milliseconds(5000)) {
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        std::size_t End;
        while ((End = FOut.find('\n')) == std::string::npos && !FEnded[0] &&
               std::chrono::steady_clock::now() < Deadline) {
            Drain(50);
        }
        return End == std::string::npos ? std::string() : FOut.substr(0, End);
    }

    void CloseStdin() {
        if (FStdin >= 0) {
            close(FStdin);
            FStdin = -1;
        }
    }

    void Signal(int Number) const { kill(FPid, Number); }

    // The exit status, 128 + the signal's number when a signal ended it, or
    // -1 when the child has not ended within `Timeout`.
    int WaitExit(std::chrono::milliseconds Timeout = std::chrono::milliseconds(5000)) {
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        while (!FExited) {
            int Status = 0;
            if (waitpid(FPid, &Status, WNOHANG) == FPid) {
                FExited = true;
                FSignal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
                FStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + FSignal;
                break;
            }
            if (std::chrono::steady_clock::now() >= Deadline) {
                return -1;
            }
            Drain(10);
        }
        Drain(0);
        return FStatus;
    }

    // The signal that ended the child; 0 when it exited by itself.
    int KilledBy() const { return FSignal; }

    // What the child wrote so far (read while waiting; the first MiB).
    const std::string& Output() const { return FOut; }
    const std::string& Errors() const { return FErr; }

private:
    // Takes in what waits on the output pipes, waiting up to `Ms` for some.
    void Drain(int Ms) {
        // A pipe at its end is left out (poll would report it at once).
        const int Fds[2] = {FEnded[0] ? -1 : FStdout, FEnded[1] ? -1 : FStderr};
        pollfd Waits[2] = {{Fds[0], POLLIN, 0}, {Fds[1], POLLIN, 0}};
        if (poll(Waits, 2, Ms) <= 0) {
            return;
        }
        std::string* Texts[2] = {&FOut, &FErr};
        for (int I = 0; I < 2; ++I) {
            if (Fds[I] < 0) {
                continue;
            }
            char Buffer[65536];
            ssize_t Got;
            while ((Got = read(Fds[I], Buffer, sizeof Buffer)) > 0) {
                if (Texts[I]->size() < KeptLimit) {
                    Texts[I]->append(Buffer, static_cast<std::size_t>(Got));
                }
            }
            // Every writer has closed the pipe: nothing more will come.
            if (Got == 0) {
                FEnded[I] = true;
            }
        }
    }

    // More output than this is read and dropped.
    static constexpr std::size_t KeptLimit = std::size_t{1} << 20;

    pid_t FPid = -1;
    int FStdin = -1;
    int FStdout = -1;
    int FStderr = -1;
    bool FExited = false;
    bool FEnded[2] = {false, false}; // standard output, error at their end
    int FStatus = -1;
    int FSignal = 0;
    std::string FOut;
    std::string FErr;
};
