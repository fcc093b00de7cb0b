// detector-setup-sim: a simulated detector on a pseudo-terminal, for trying the
// program without hardware. Prints the port's path as its first line, then
// answers until SIGTERM or SIGINT, or until its standard input ends when
// that is a pipe, a socket or a terminal (so a parent can stop it by closing
// the pipe). With standard input from /dev/null or a file it runs until
// signalled, which suits running it in the background of a script.
#include "process/ProcessStart.h"
#include "sim/TSimControl.h"
#include "sim/TSimulatedDetector.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Usage[] =
    "Использование: detector-setup-sim [ПАРАМЕТРЫ]\n"
    "Имитатор датчика на псевдотерминале. Первая выведенная строка — порт, который\n"
    "нужно открыть; имитатор отвечает, пока его не остановят (SIGTERM, SIGINT) или\n"
    "пока не закончится его стандартный ввод (канал или терминал).\n"
    "\n"
    "  --firmware СТРОКА  версия, которой он отвечает на +v (TQH3.001.007)\n"
    "  --loop nc|no       режим шлейфа: нормально замкнутый (01) или разомкнутый (00); nc\n"
    "  --tamper nc|no     режим тампера, так же; nc\n"
    "  --delay МС         задержка перед каждым ответом, в миллисекундах (0)\n"
    "  --fault ВИД        none|silent|split|bytes|flood|zero|garbage|nowrites|\n"
    "                     unsolicited|okflood|keepsmodes|writeerror|writesilent|late\n"
    "                     (none)\n"
    "  --mode-reply СТР   ответ на +ms и +mt, каковы бы ни были режимы\n"
    "  --swap СПИСОК      датчики, подключаемые после первого, через запятую, каждый\n"
    "                     ПРОШИВКА[:ШЛЕЙФ[:ТАМПЕР]] (режимы nc|no): каждый отвечает на N\n"
    "                     команд +v и снимается при следующей команде; после времени без\n"
    "                     датчика подключается следующий; после последнего линия молчит\n"
    "  --swap-after N     то N, что у --swap (2)\n"
    "  --swap-off МС      время без датчика между двумя из --swap; 0 (по умолчанию):\n"
    "                     одна команда без ответа\n"
    "  --control          открыть и линию управления, второй псевдотерминал, на котором\n"
    "                     тест настраивает датчик и спрашивает, что тот получил; её путь —\n"
    "                     вторая выведенная строка\n"
    "  --verbose          выводить в stderr каждую полученную команду\n"
    "  -h, --help         эта справка\n";

int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char Byte = 1;
    const int Saved = errno;
    (void)!write(SignalPipe[1], &Byte, 1);
    errno = Saved;
}

int Fail(const std::string& Message) {
    std::cerr << "detector-setup-sim: " << Message << " (см. detector-setup-sim --help)\n";
    return 2;
}

// Whether the end of standard input should end the program.
bool WatchStdin() {
    struct stat Info {};
    if (fstat(STDIN_FILENO, &Info) != 0) {
        return false;
    }
    return S_ISFIFO(Info.st_mode) || S_ISSOCK(Info.st_mode) || isatty(STDIN_FILENO) == 1;
}

// Prints the commands received since the last call.
void LogCommands(const TSimulatedDetector& Detector, std::size_t& Logged) {
    const std::vector<std::string> Commands = Detector.Commands();
    for (; Logged < Commands.size(); ++Logged) {
        std::cerr << "detector-setup-sim: << " << Commands[Logged] << std::endl;
    }
}

} // namespace

int main(int Argc, char** Argv) {
    PrepareProcess();
    TSimOptions Options;
    bool Verbose = false;
    bool Controlled = false;
    for (int Index = 1; Index < Argc; ++Index) {
        const std::string Option = Argv[Index];
        if (Option == "--help" || Option == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (Option == "--verbose") {
            Verbose = true;
            continue;
        }
        if (Option == "--control") {
            Controlled = true;
            continue;
        }
        if (Index + 1 >= Argc) {
            return Fail("неизвестный параметр или нет значения: " + Option);
        }
        // The control line's own words name the fault; here the user's.
        const std::string Error = ApplySimOption(Option, Argv[Index + 1], Options);
        if (!Error.empty()) {
            return Fail(Error.rfind("unknown option", 0) == 0
                            ? "неизвестный параметр: " + Option
                            : "неверное значение " + Option + ": " + Argv[Index + 1]);
        }
        ++Index;
    }

    if (pipe(SignalPipe) != 0) {
        std::perror("detector-setup-sim: pipe");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A background job that reads its terminal would be stopped; reading
    // fails with EIO instead, and the input is then no longer watched.
    std::signal(SIGTTIN, SIG_IGN);

    // The detector's thread must not take the signals: block them while it
    // starts, so that it inherits the mask, then let this thread have them.
    sigset_t Stopping;
    sigemptyset(&Stopping);
    sigaddset(&Stopping, SIGINT);
    sigaddset(&Stopping, SIGTERM);
    sigaddset(&Stopping, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &Stopping, nullptr);
    TSimulatedDetector Detector(Options);
    const bool Started = Detector.Start();
    struct sigaction Action {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGHUP, &Action, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &Stopping, nullptr);
    if (!Started) {
        std::perror("detector-setup-sim: cannot create a pseudo-terminal");
        return 1;
    }

    TSimControl Control(Detector);
    if (Controlled && !Control.Start()) {
        std::perror("detector-setup-sim: cannot create the control pseudo-terminal");
        return 1;
    }

    std::cout << Detector.PortPath() << std::endl;
    if (Controlled) {
        std::cout << Control.PortPath() << std::endl;
    }

    bool Watching = WatchStdin();
    std::size_t Logged = 0;
    for (;;) {
        pollfd Waits[3] = {{SignalPipe[0], POLLIN, 0},
                           {Control.Descriptor(), POLLIN, 0},
                           {STDIN_FILENO, POLLIN, 0}};
        const int Ready = poll(Waits, Watching ? 3 : 2, 100);
        if (Verbose) {
            LogCommands(Detector, Logged);
        }
        if (Ready < 0 && errno != EINTR) {
            break;
        }
        if (Ready <= 0) {
            continue;
        }
        if (Waits[0].revents != 0) {
            break;
        }
        if (Waits[1].revents != 0) {
            Control.TakeInput();
        }
        if (Watching && Waits[2].revents != 0) {
            char Buffer[256];
            const ssize_t Got = read(STDIN_FILENO, Buffer, sizeof(Buffer));
            if (Got == 0 || (Got < 0 && errno != EINTR && errno != EAGAIN && errno != EIO)) {
                break;
            }
            if (Got < 0 && errno == EIO) {
                Watching = false;
            }
        }
    }
    Detector.Stop();
    if (Verbose) {
        LogCommands(Detector, Logged);
    }
    return 0;
}
