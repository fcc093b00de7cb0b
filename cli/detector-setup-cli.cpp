// detector-setup-cli: the detector tool for a terminal and for scripts.
//
//   ports [--long] [--json]        serial ports, in the window's order
//   scan [-p NAME]... [--json]     which ports have a detector
//   rules [--rules FILE]           the firmware lists as loaded
//   check FIRMWARE [--rules FILE]  whether that firmware allows each setting
//   info -p NAME [--json]          connect, print firmware and modes, disconnect
//   set -p NAME [--loop nc|no] [--tamper nc|no] [--repeat] [--report FILE]
//                                  (at least one of --loop and --tamper)
//   report FILE [--csv]            a report's records as a table, or as CSV
//   report FILE --pdf OUT [--site TEXT] [--customer TEXT] [--installer TEXT]
//                                  ... or as the series window's PDF
//   --version                      the program's version
//   --help, -h (on Windows also /?) the commands; after a command, its options
//
// -p is --port; -v (--verbose) prints the exchange log on stderr; -q
// (--quiet) leaves only the result and the errors. The administrator word as
// an argument of its own switches administrator mode on. An argument a
// command does not take, or one given twice, is a usage error: one line that
// says what is wrong and where the help is. "--" ends the options.
// Exit status: 0 success, 1 device failure, 2 usage or rules error. SIGINT,
// SIGTERM and SIGHUP end it at once; while a port is open they first close
// the port (see InterruptSignals.h).

#include "cli/CommandLine.h"
#include "cli/ConsoleSetup.h"
#include "cli/HelpText.h"
#include "cli/InterruptSignals.h"
#include "cli/PortsCommand.h"
#include "cli/ReportCommand.h"
#include "cli/ReportPdfCommand.h"
#include "cli/ScanCommand.h"
#include "cli/SeriesCommand.h"
#include "cli/SetupCommand.h"
#include "cli/TerminalText.h"
#include "cli/TerminalWidth.h"
#include "process/ProcessStart.h"
#include "protocol/AdminWord.h"
#include "protocol/ReplyText.h"
#include "rules/FilterUnit.h"
#include "text/EConvertError.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitDevice = 1;
constexpr int ExitUsage = 2;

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
    std::optional<std::string> Pdf;
    std::optional<std::string> Site;
    std::optional<std::string> Customer;
    std::optional<std::string> Installer;
    bool Verbose = false;
    bool Admin = false;
    bool Json = false;
    bool Long = false;
    bool Repeat = false;
    bool Csv = false;
    bool Quiet = false;
    bool Version = false;
};

class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--name VALUE" or "--name=VALUE", and with a `Short` name also "-x VALUE"
// or "-xVALUE". An option given twice is an error ("--loop nc --loop no"
// would set what the last one says), except where it is `Repeatable`.
bool TakeValue(const std::vector<std::string>& Args, std::size_t& I, const std::string& Name,
               std::optional<std::string>& Value, bool Repeatable = false,
               const std::string& Short = {}) {
    const std::string& A = Args[I];
    const bool Separate = A == Name || (!Short.empty() && A == Short);
    const bool Joined = A.rfind(Name + "=", 0) == 0;
    const bool JoinedShort = !Short.empty() && A.size() > Short.size() && A.rfind(Short, 0) == 0;
    if (!Separate && !Joined && !JoinedShort) {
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
    } else if (Joined) {
        Value = A.substr(Name.size() + 1);
    } else {
        Value = A.substr(Short.size());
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
    bool OptionsEnded = false;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        if (OptionsEnded || A == "-" || A.empty() || A[0] != '-') {
            if (IsAdminWord(A) && !OptionsEnded) {
                TakeSwitch(A, O.Admin);
            } else if (O.Command.empty()) {
                O.Command = A;
            } else {
                O.Positional.push_back(A);
            }
            continue;
        }
        if (A == "--") {
            OptionsEnded = true;
            continue;
        }
        if (TakeValue(Args, I, "--rules", O.RulesFile)) {
            // An empty name would quietly mean the default rules.
            if (O.RulesFile->empty()) {
                throw TUsageError("Не указано значение для --rules");
            }
            continue;
        }
        if (TakeValue(Args, I, "--port", O.Port, true, "-p")) {
            O.Ports.push_back(*O.Port);
            continue;
        }
        if (TakeValue(Args, I, "--loop", O.Loop) || TakeValue(Args, I, "--tamper", O.Tamper) ||
            TakeValue(Args, I, "--report", O.Report) || TakeValue(Args, I, "--pdf", O.Pdf) ||
            TakeValue(Args, I, "--site", O.Site) || TakeValue(Args, I, "--customer", O.Customer) ||
            TakeValue(Args, I, "--installer", O.Installer)) {
            continue;
        }
        if (A == "--verbose" || A == "-v") {
            TakeSwitch(A, O.Verbose);
        } else if (A == "--quiet" || A == "-q") {
            TakeSwitch(A, O.Quiet);
        } else if (A == "--json") {
            TakeSwitch(A, O.Json);
        } else if (A == "--long") {
            TakeSwitch(A, O.Long);
        } else if (A == "--repeat") {
            TakeSwitch(A, O.Repeat);
        } else if (A == "--csv") {
            TakeSwitch(A, O.Csv);
        } else if (A == "--version") {
            TakeSwitch(A, O.Version);
        } else {
            throw TUsageError("Неизвестный параметр: " + A);
        }
    }
    return O;
}

bool IsCommand(const std::string& Word) {
    return CommandHelp(Word).has_value();
}

// Asked for help: "-h" or "--help" anywhere before "--". Whatever else the
// line holds, complete or not, help is what is printed, and nothing is done.
bool HelpAsked(const std::vector<std::string>& Args) {
    for (const std::string& A : Args) {
        if (A == "--") {
            return false;
        }
        if (A == "-h" || A == "--help") {
            return true;
        }
    }
    return false;
}

// The command a line for help is about: its first word that is no option
// and no option's value; empty when there is none.
std::string HelpCommand(const std::vector<std::string>& Args) {
    static const char* const Valued[] = {"--rules", "--port",   "-p",
                                         "--loop",  "--tamper", "--report"};
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        if (std::find(std::begin(Valued), std::end(Valued), A) != std::end(Valued)) {
            ++I;
        } else if (!A.empty() && A[0] != '-' && !IsAdminWord(A)) {
            return A;
        }
    }
    return {};
}

int PrintHelp(const std::vector<std::string>& Args) {
    const std::string Command = HelpCommand(Args);
    if (Command.empty()) {
        std::cout << VersionLine << ProgramHelp();
        return ExitOk;
    }
    const std::optional<std::string> Help = CommandHelp(Command);
    if (!Help) {
        throw TUsageError("Неизвестная команда: " + Command);
    }
    std::cout << *Help;
    return ExitOk;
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

void LoadRules(const TOptions& O, TFilter& Rules) {
    if (O.RulesFile) {
        Rules.SetRulesPath(*O.RulesFile);
    }
    Rules.UpdateFilter();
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
            throw TUsageError("Команде report нужен только файл отчёта и --csv или --pdf");
        }
    }
    if (O.Csv && O.Command != "report") {
        throw TUsageError("--csv относится к команде report");
    }
    if (O.Pdf && O.Command != "report") {
        throw TUsageError("--pdf относится к команде report");
    }
    if (O.Pdf && O.Pdf->empty()) {
        throw TUsageError("Не указано значение для --pdf");
    }
    if (O.Pdf && O.Csv) {
        throw TUsageError("Укажите что-то одно: --csv или --pdf");
    }
    if ((O.Site || O.Customer || O.Installer) && !O.Pdf) {
        throw TUsageError("--site, --customer и --installer относятся к report --pdf");
    }
    if (O.RulesFile && O.Command == "ports") {
        throw TUsageError("--rules не относится к команде ports");
    }
    if (O.Verbose && O.Command != "scan" && O.Command != "info" && !Set) {
        throw TUsageError("--verbose относится к командам scan, info и set");
    }
    if (O.Quiet && O.Command != "scan" && O.Command != "info" && !Set) {
        throw TUsageError("--quiet относится к командам scan, info и set");
    }
    // The exchange log is the opposite of quiet: both at once say nothing clear.
    if (O.Quiet && O.Verbose) {
        throw TUsageError("--quiet и --verbose противоречат друг другу");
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
    if (O.Report && O.Report->empty()) {
        throw TUsageError("Не указано значение для --report");
    }
    if (O.Ports.size() > 1 && O.Command != "scan") {
        throw TUsageError("Укажите один порт");
    }
}

int RunRules(const TFilter& Rules) {
    auto Print = [](const TFilterList& List) {
        List.ForEach([](const std::string& Entry) {
            std::cout << Entry << '\n';
            return static_cast<bool>(std::cout);
        });
    };
    std::cout << "[LOOP]\n";
    Print(Rules.LoopList());
    std::cout << "[TAMPER]\n";
    Print(Rules.TamperList());
    std::cout.flush();
    // Read without an error and yet no rule at all (an empty file, one
    // without either section): every detector would be refused. The
    // installers check a rules file with this command before they install it.
    if (Rules.LoopList().Empty() && Rules.TamperList().Empty()) {
        std::cerr << "В файле настроек " << Rules.RulesPath()
                  << " нет ни одного правила: списки [LOOP] и [TAMPER] пусты, и ни один датчик не "
                     "будет принят\n";
        return ExitUsage;
    }
    return ExitOk;
}

// The rule a firmware string falls under: the text before its last dot.
std::string RuleName(const std::string& Firmware) {
    const std::size_t Dot = Firmware.rfind('.');
    return Dot == std::string::npos ? Firmware : Firmware.substr(0, Dot);
}

// Whether the rules name the firmware's rule at all, in either list: a
// firmware they know, whichever builds they allow, as against one that no
// line of them is about (a mistyped model, a firmware newer than the rules).
bool RulesKnow(const std::string& Firmware, const TFilter& Rules) {
    const std::string Name = RuleName(Firmware);
    if (Name == Firmware) {
        return false;
    }
    for (const TFilterList* List : {&Rules.LoopList(), &Rules.TamperList()}) {
        for (const TFilterRange& Range : List->Ranges()) {
            if (Range.Name == Name) {
                return true;
            }
        }
    }
    return false;
}

int RunCheck(const TOptions& O, const TFilter& Rules) {
    if (O.Positional.size() != 1) {
        throw TUsageError("Укажите одну версию прошивки");
    }
    const std::string& Firmware = O.Positional[0];
    std::cout << "loop: " << SettingAllowedText(Rules.CheckLoop(Firmware)) << '\n';
    std::cout << "tamper: " << SettingAllowedText(Rules.CheckTamper(Firmware)) << '\n';
    std::cout.flush();
    if (!RulesKnow(Firmware, Rules)) {
        std::cerr << TerminalText("Правила не знают прошивку " + Firmware + ": ни одного правила " +
                                  RuleName(Firmware) + " нет.")
                  << '\n';
        return ExitDevice;
    }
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

int RunSeries(const TOptions& O, const TFilter& Rules, const TSetupRequest& Request) {
    if (Request.Tamper && !O.Admin) {
        throw TUsageError("Тампер настраивается только в режиме администратора");
    }
    TSetupReport Report;
    OpenReport(O, Report);
    return RunSeriesCommand(*O.Port, Rules, Request, {O.Admin, O.Verbose, O.Json, O.Quiet}, Report,
                            std::cout, std::cerr);
}

int RunDevice(const TOptions& O, const TFilter& Rules) {
    if (!O.Port) {
        throw TUsageError("Укажите порт: -p ПОРТ (--port ПОРТ)");
    }
    const TSetupRequest Request{ParseMode(O.Loop, "--loop"), ParseMode(O.Tamper, "--tamper")};
    if (O.Repeat) {
        return RunSeries(O, Rules, Request);
    }
    TSetupReport Report;
    OpenReport(O, Report);
    // Quiet: no status line for a long wait.
    return RunSetupCommand({*O.Port, O.Command == "set", Request, O.Admin, O.Verbose, O.Json,
                            O.Quiet ? std::function<int()>() : ErrorTerminalColumns},
                           Rules, Report);
}

int Run(const std::vector<std::string>& Args) {
    try {
        if (HelpAsked(Args)) {
            return PrintHelp(Args);
        }
        const TOptions O = ParseArguments(Args);
        if (O.Version) {
            // Nothing goes with it: "info ... --version" would do nothing
            // it asks for.
            if (Args.size() != 1) {
                throw TUsageError("--version указывается один");
            }
            std::cout << VersionLine;
            return ExitOk;
        }
        if (O.Command.empty()) {
            throw TUsageError("Не указана команда");
        }
        if (!IsCommand(O.Command)) {
            throw TUsageError("Неизвестная команда: " + O.Command);
        }
        CheckOptions(O);
        if (O.Command == "ports") {
            return RunPortsCommand(O.Long, O.Json, std::cout);
        }
        if (O.Command == "report" && O.Pdf) {
            return RunReportPdfCommand({O.Positional.front(), *O.Pdf, O.Site.value_or(""),
                                        O.Customer.value_or(""), O.Installer.value_or("")},
                                       std::cout, std::cerr);
        }
        if (O.Command == "report") {
            return RunReportCommand(O.Positional.front(), O.Csv, std::cout, std::cerr);
        }
        TFilter Rules;
        LoadRules(O, Rules);
        if (O.Command == "scan") {
            return RunScanCommand(O.Ports, Rules, O.Admin, O.Json, O.Verbose, std::cout, std::cerr);
        }
        if (O.Command == "rules") {
            return RunRules(Rules);
        }
        if (O.Command == "check") {
            return RunCheck(O, Rules);
        }
        return RunDevice(O, Rules);
    } catch (const TUsageError& E) {
        // One line: what is wrong, and where to read how it goes.
        std::cerr << TerminalText(std::string(E.what()) + " (" + HelpPointer + ")") << '\n';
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
