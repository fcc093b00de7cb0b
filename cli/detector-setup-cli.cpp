// detector-setup-cli: the detector tool for a terminal and for scripts.
//
//   ports [--long] [--json]        serial ports, in the window's order
//   scan [--port NAME]... [--json] which ports have a detector
//   rules [--rules FILE]           the firmware lists as loaded
//   check FIRMWARE [--rules FILE]  whether that firmware allows each setting
//   info --port NAME [--json]      connect, print firmware and modes, disconnect
//   set --port NAME [--loop nc|no] [--tamper nc|no] [--repeat] [--report FILE]
//                                  (at least one of --loop and --tamper)
//   report FILE [--csv]            a report's records as a table, or as CSV
//   --version                      the program's version; --help (on Windows
//                                  also /?) this list
//
// --verbose prints the exchange log on stderr. The administrator word as an
// argument of its own switches administrator mode on. An argument a command
// does not take, or one given twice, is a usage error; so is anything beside
// --version or --help.
// Exit status: 0 success, 1 device failure, 2 usage or rules error. SIGINT,
// SIGTERM and SIGHUP end it at once; while a port is open they first close
// the port (see InterruptSignals.h).

#include "cli/CommandLine.h"
#include "cli/ConsoleSetup.h"
#include "cli/InterruptSignals.h"
#include "cli/PortsCommand.h"
#include "cli/ReportCommand.h"
#include "cli/ScanCommand.h"
#include "cli/SeriesCommand.h"
#include "cli/SetupCommand.h"
#include "cli/TerminalWidth.h"
#include "process/ProcessStart.h"
#include "protocol/AdminWord.h"
#include "protocol/ReplyText.h"
#include "rules/FilterUnit.h"
#include "text/EConvertError.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitDevice = 1;
constexpr int ExitUsage = 2;

const char* const Usage =
    "Использование:\n"
    "  detector-setup-cli ports [--long] [--json]\n"
    "  detector-setup-cli scan [--port NAME]... [--rules FILE] [--json] [--verbose]\n"
    "  detector-setup-cli rules [--rules FILE]\n"
    "  detector-setup-cli check FIRMWARE [--rules FILE]\n"
    "  detector-setup-cli info --port NAME [--rules FILE] [--json] [--verbose]\n"
    "  detector-setup-cli set --port NAME [--loop nc|no] [--tamper nc|no] [--report FILE] "
    "[--rules FILE] [--json] [--verbose]\n"
    "  detector-setup-cli set --port NAME [--loop nc|no] [--tamper nc|no] --repeat "
    "[--report FILE] [--rules FILE] [--verbose]\n"
    "  detector-setup-cli report FILE [--csv]\n"
    "  detector-setup-cli --version\n"
    "  detector-setup-cli --help\n";

const char* const VersionLine = "detector-setup-cli " DS_VERSION "\n";

struct TOptions {
    std::string Command;
    std::vector<std::string> Positional;
    std::optional<std::string> Port;
    std::vector<std::string> Ports; // every --port, for scan
    std::optional<std::string> RulesFile;
    std::optional<std::string> Loop;
    std::optional<std::string> Tamper;
    std::optional<std::string> Report;
    bool Verbose = false;
    bool Admin = false;
    bool Json = false;
    bool Long = false;
    bool Repeat = false;
    bool Csv = false;
};

class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--name VALUE" or "--name=VALUE". An option given twice is an error
// ("--loop nc --loop no" would set what the last one says), except where it
// is `Repeatable`.
bool TakeValue(const std::vector<std::string>& Args, std::size_t& I, const std::string& Name,
               std::optional<std::string>& Value, bool Repeatable = false) {
    const std::string& A = Args[I];
    const bool Separate = A == Name;
    if (!Separate && A.rfind(Name + "=", 0) != 0) {
        return false;
    }
    if (Value && !Repeatable) {
        throw TUsageError("Параметр " + Name + " указан дважды");
    }
    if (Separate) {
        if (I + 1 >= Args.size()) {
            throw TUsageError("Не указано значение для " + Name);
        }
        Value = Args[++I];
    } else {
        Value = A.substr(Name.size() + 1);
    }
    return true;
}

// The administrator switch: an argument that is the word itself, in any
// letter case. A path or an option's value that merely holds the word (a
// report in a folder named after it) is not.
bool IsAdminWord(const std::string& Arg) {
    const std::string& Word = AdminWord();
    return Arg.size() == Word.size() && IsAdminArgument(Arg, Word);
}

// A switch without a value; said twice, it is an error like any option.
void TakeSwitch(const std::string& Arg, bool& Value) {
    if (Value) {
        throw TUsageError("Параметр " + Arg + " указан дважды");
    }
    Value = true;
}

TOptions ParseArguments(const std::vector<std::string>& Args) {
    TOptions O;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        if (TakeValue(Args, I, "--rules", O.RulesFile)) {
            // An empty name would quietly mean the default rules.
            if (O.RulesFile->empty()) {
                throw TUsageError("Не указано значение для --rules");
            }
            continue;
        }
        if (TakeValue(Args, I, "--port", O.Port, true)) {
            O.Ports.push_back(*O.Port);
            continue;
        }
        if (TakeValue(Args, I, "--loop", O.Loop) || TakeValue(Args, I, "--tamper", O.Tamper) ||
            TakeValue(Args, I, "--report", O.Report)) {
            continue;
        }
        if (A == "--verbose" || A == "-v") {
            TakeSwitch(A, O.Verbose);
        } else if (A == "--json") {
            TakeSwitch(A, O.Json);
        } else if (A == "--long") {
            TakeSwitch(A, O.Long);
        } else if (A == "--repeat") {
            TakeSwitch(A, O.Repeat);
        } else if (A == "--csv") {
            TakeSwitch(A, O.Csv);
        } else if (A == "--help" || A == "-h") {
            O.Command = "help";
        } else if (A == "--version") {
            O.Command = "version";
        } else if (IsAdminWord(A)) {
            TakeSwitch(A, O.Admin);
        } else if (!A.empty() && A[0] == '-') {
            throw TUsageError("Неизвестный параметр: " + A);
        } else if (O.Command.empty()) {
            O.Command = A;
        } else {
            O.Positional.push_back(A);
        }
    }
    return O;
}

std::optional<TContactMode> ParseMode(const std::optional<std::string>& Text, const char* What) {
    if (!Text) {
        return std::nullopt;
    }
    if (*Text == "nc") {
        return TContactMode::NormallyClosed;
    }
    if (*Text == "no") {
        return TContactMode::NormallyOpen;
    }
    throw TUsageError(std::string("Значение ") + What + " должно быть nc или no: " + *Text);
}

void LoadRules(const TOptions& O) {
    if (O.RulesFile) {
        Filter.SetRulesPath(*O.RulesFile);
    }
    UpdateFilter();
}

// Which options go with which commands.
void CheckOptions(const TOptions& O) {
    const bool Set = O.Command == "set";
    // Only check (the firmware) and report (the file) take a word of their
    // own; anything else would be silently ignored.
    if (!O.Positional.empty() && O.Command != "check" && O.Command != "report") {
        throw TUsageError("Лишний аргумент: " + O.Positional.front());
    }
    if (O.Command == "report") {
        if (O.Positional.size() != 1) {
            throw TUsageError("Укажите один файл отчёта");
        }
        if (O.RulesFile || O.Admin || !O.Ports.empty()) {
            throw TUsageError("Команде report нужен только файл отчёта и --csv");
        }
    }
    if (O.Csv && O.Command != "report") {
        throw TUsageError("--csv относится к команде report");
    }
    if (O.RulesFile && O.Command == "ports") {
        throw TUsageError("--rules не относится к команде ports");
    }
    if (O.Verbose && O.Command != "scan" && O.Command != "info" && !Set) {
        throw TUsageError("--verbose относится к командам scan, info и set");
    }
    if (O.Long && O.Command != "ports") {
        throw TUsageError("--long относится к команде ports");
    }
    if (O.Json && O.Command != "ports" && O.Command != "scan" && O.Command != "info" && !Set) {
        throw TUsageError("--json относится к командам ports, scan, info и set");
    }
    if ((O.Loop || O.Tamper) && !Set) {
        throw TUsageError("--loop и --tamper относятся к команде set");
    }
    // A set without a mode would write nothing and still report "ok".
    if (Set && !O.Loop && !O.Tamper) {
        throw TUsageError("Для set укажите --loop и/или --tamper");
    }
    if ((O.Repeat || O.Report) && !Set) {
        throw TUsageError("--repeat и --report относятся к команде set");
    }
    if (O.Repeat && O.Json) {
        throw TUsageError("--repeat пишет отчёт в файл (--report), а не --json");
    }
    if (O.Report && O.Report->empty()) {
        throw TUsageError("Не указано значение для --report");
    }
    if (O.Ports.size() > 1 && O.Command != "scan") {
        throw TUsageError("Укажите один порт");
    }
}

int RunRules() {
    auto Print = [](const TFilterList& List) {
        List.ForEach([](const std::string& Entry) {
            std::cout << Entry << '\n';
            return static_cast<bool>(std::cout);
        });
    };
    std::cout << "[LOOP]\n";
    Print(Filter.LoopList());
    std::cout << "[TAMPER]\n";
    Print(Filter.TamperList());
    std::cout.flush();
    // Read without an error and yet no rule at all (an empty file, one
    // without either section): every detector would be refused. The
    // installers check a rules file with this command before they install it.
    if (Filter.LoopList().Empty() && Filter.TamperList().Empty()) {
        std::cerr << "В файле настроек " << Filter.RulesPath()
                  << " нет ни одного правила: списки [LOOP] и [TAMPER] пусты, и ни один датчик не "
                     "будет принят\n";
        return ExitUsage;
    }
    return ExitOk;
}

int RunCheck(const TOptions& O) {
    if (O.Positional.size() != 1) {
        throw TUsageError("Укажите одну версию прошивки");
    }
    const std::string& Firmware = O.Positional[0];
    std::cout << "loop: " << (CheckLoop(Firmware) ? "yes" : "no") << '\n';
    std::cout << "tamper: " << (CheckTamper(Firmware) ? "yes" : "no") << '\n';
    return ExitOk;
}

// Opens the --report file, if one is asked for; a file that cannot be
// opened is an error before any port is touched.
void OpenReport(const TOptions& O, TSetupReport& Report) {
    std::string Error;
    if (O.Report && !Report.Open(*O.Report, Error)) {
        throw EFileError("Не удалось открыть файл отчёта " + *O.Report + ": " + Error);
    }
}

int RunSeries(const TOptions& O, const TSetupRequest& Request) {
    if (Request.Tamper && !O.Admin) {
        throw TUsageError("Тампер настраивается только в режиме администратора");
    }
    TSetupReport Report;
    OpenReport(O, Report);
    return RunSeriesCommand(*O.Port, Request, O.Admin, O.Verbose, Report, std::cout, std::cerr);
}

int RunDevice(const TOptions& O) {
    if (!O.Port) {
        throw TUsageError("Укажите порт: --port NAME");
    }
    const TSetupRequest Request{ParseMode(O.Loop, "--loop"), ParseMode(O.Tamper, "--tamper")};
    if (O.Repeat) {
        return RunSeries(O, Request);
    }
    TSetupReport Report;
    OpenReport(O, Report);
    return RunSetupCommand(
        {*O.Port, O.Command == "set", Request, O.Admin, O.Verbose, O.Json, ErrorTerminalColumns},
        Report);
}

int Run(const std::vector<std::string>& Args) {
    try {
        const TOptions O = ParseArguments(Args);
        if (O.Command.empty()) {
            std::cerr << Usage;
            return ExitUsage;
        }
        if (O.Command == "help" || O.Command == "version") {
            // Nothing goes with them: "set ... --help" sets nothing, and
            // says so by refusing.
            if (Args.size() != 1) {
                throw TUsageError("--help и --version указываются одни");
            }
            std::cout << VersionLine << (O.Command == "help" ? Usage : "");
            return ExitOk;
        }
        if (O.Command != "ports" && O.Command != "scan" && O.Command != "rules" &&
            O.Command != "check" && O.Command != "info" && O.Command != "set" &&
            O.Command != "report") {
            throw TUsageError("Неизвестная команда: " + O.Command);
        }
        CheckOptions(O);
        if (O.Command == "ports") {
            return RunPortsCommand(O.Long, O.Json, std::cout);
        }
        if (O.Command == "report") {
            return RunReportCommand(O.Positional.front(), O.Csv, std::cout, std::cerr);
        }
        LoadRules(O);
        if (O.Command == "scan") {
            return RunScanCommand(O.Ports, O.Admin, O.Json, O.Verbose, std::cout, std::cerr);
        }
        if (O.Command == "rules") {
            return RunRules();
        }
        if (O.Command == "check") {
            return RunCheck(O);
        }
        return RunDevice(O);
    } catch (const TUsageError& E) {
        std::cerr << E.what() << '\n' << Usage;
        return ExitUsage;
    } catch (const EConvertError& E) {
        std::cerr << E.what() << '\n';
        return ExitUsage;
    } catch (const EFileError& E) {
        std::cerr << E.what() << '\n';
        return ExitUsage;
    } catch (const std::exception& E) {
        std::cerr << E.what() << '\n';
        return ExitDevice;
    }
}

} // namespace

int main(int argc, char** argv) {
    PrepareProcess();
    PrepareConsole();
    int Status = Run(CommandLineArguments(argc, argv));
    // A signal that came while the port was open ends the program now that
    // the port is closed.
    EndIfInterrupted();
    // Output that never reached its file (a full disk, say) is no success.
    if (!std::cout.flush() && Status == ExitOk) {
        std::cerr << "Не удалось записать результат в стандартный вывод.\n";
        Status = ExitDevice;
    }
    return Status;
}
