// detector-setup-cli: the detector tool for a terminal and for scripts.
//
//   ports                          serial ports, in the window's order
//   rules [--rules FILE]           the firmware lists as loaded
//   check FIRMWARE [--rules FILE]  whether that firmware allows each setting
//   info --port NAME               connect, print firmware and modes, disconnect
//   set --port NAME [--loop nc|no] [--tamper nc|no]
//
// --verbose prints the exchange log on stderr. An argument containing the
// administrator word switches administrator mode on, as in the window.
// Exit status: 0 success, 1 device failure, 2 usage or rules error. SIGINT,
// SIGTERM and SIGHUP end it at once; while a port is open they first close
// the port (see InterruptSignals.h).

#include "COMUtils.h"
#include "ConsoleSetup.h"
#include "EConvertError.h"
#include "FilterUnit.h"
#include "InterruptSignals.h"
#include "ReplyText.h"
#include "TClock.h"
#include "TDetectorSession.h"
#include "TTerminalFrontEnd.h"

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
    "  detector-setup-cli ports\n"
    "  detector-setup-cli rules [--rules FILE]\n"
    "  detector-setup-cli check FIRMWARE [--rules FILE]\n"
    "  detector-setup-cli info --port NAME [--rules FILE] [--verbose]\n"
    "  detector-setup-cli set --port NAME [--loop nc|no] [--tamper nc|no] [--rules FILE] "
    "[--verbose]\n";

struct TOptions {
    std::string Command;
    std::vector<std::string> Positional;
    std::optional<std::string> Port;
    std::optional<std::string> RulesFile;
    std::optional<std::string> Loop;
    std::optional<std::string> Tamper;
    bool Verbose = false;
    bool Admin = false;
};

class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--name VALUE" or "--name=VALUE".
bool TakeValue(const std::vector<std::string>& Args, std::size_t& I, const std::string& Name,
               std::optional<std::string>& Value) {
    const std::string& A = Args[I];
    if (A == Name) {
        if (I + 1 >= Args.size()) {
            throw TUsageError("Не указано значение для " + Name);
        }
        Value = Args[++I];
        return true;
    }
    if (A.rfind(Name + "=", 0) == 0) {
        Value = A.substr(Name.size() + 1);
        return true;
    }
    return false;
}

TOptions ParseArguments(const std::vector<std::string>& Args) {
    TOptions O;
    for (const std::string& A : Args) {
        if (IsAdminArgument(A, DS_ADMIN_WORD)) {
            O.Admin = true;
        }
    }
    for (std::size_t I = 0; I < Args.size(); ++I) {
        const std::string& A = Args[I];
        if (TakeValue(Args, I, "--rules", O.RulesFile)) {
            // An empty name would quietly mean the default rules.
            if (O.RulesFile->empty()) {
                throw TUsageError("Не указано значение для --rules");
            }
            continue;
        }
        if (TakeValue(Args, I, "--port", O.Port) || TakeValue(Args, I, "--loop", O.Loop) ||
            TakeValue(Args, I, "--tamper", O.Tamper)) {
            continue;
        }
        if (A == "--verbose" || A == "-v") {
            O.Verbose = true;
        } else if (A == "--help" || A == "-h") {
            O.Command = "help";
        } else if (IsAdminArgument(A, DS_ADMIN_WORD)) {
            // the administrator switch itself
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

std::optional<int> ParseMode(const std::optional<std::string>& Text, const char* What) {
    if (!Text) {
        return std::nullopt;
    }
    if (*Text == "nc") {
        return 1;
    }
    if (*Text == "no") {
        return 0;
    }
    throw TUsageError(std::string("Значение ") + What + " должно быть nc или no: " + *Text);
}

void LoadRules(const TOptions& O) {
    if (O.RulesFile) {
        Filter.SetRulesPath(*O.RulesFile);
    }
    UpdateFilter();
}

std::string ModeText(bool Allowed, std::optional<int> Mode) {
    if (!Allowed) {
        return "-";
    }
    if (!Mode) {
        return "?";
    }
    return *Mode == 1 ? "nc" : "no";
}

int RunPorts() {
    std::vector<std::string> Ports;
    GetCOMPortList(Ports);
    for (const std::string& P : Ports) {
        std::cout << P << '\n';
    }
    return ExitOk;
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

// Writes the asked modes. Every one is checked against what the firmware
// allows first: when one is not allowed, nothing is written, so the detector
// is never left half changed by a refusal.
int WriteSettings(TDetectorSession& Session, TTerminalFrontEnd& FrontEnd, std::optional<int> Loop,
                  std::optional<int> Tamper, bool Admin) {
    bool Refused = false;
    if (Loop && !Session.LoopAllowed()) {
        std::cerr << "Эта прошивка не позволяет настраивать внешний шлейф.\n";
        Refused = true;
    }
    if (Tamper && !Session.TamperAllowed()) {
        std::cerr << "Эта прошивка не позволяет настраивать тампер"
                  << (Admin ? "" : " (нужен режим администратора)") << ".\n";
        Refused = true;
    }
    if (Refused) {
        std::cerr << "Настройки не изменены.\n";
        return ExitDevice;
    }
    const int Before = FrontEnd.Errors();
    if (Loop) {
        Session.SCRadioClick(*Loop);
    }
    if (Tamper && FrontEnd.Errors() == Before && !TTerminalFrontEnd::Interrupted) {
        Session.TamperSCClick(*Tamper);
    }
    return FrontEnd.Errors() == Before ? ExitOk : ExitDevice;
}

int RunDevice(const TOptions& O) {
    if (!O.Port) {
        throw TUsageError("Укажите порт: --port NAME");
    }
    const std::optional<int> Loop = ParseMode(O.Loop, "--loop");
    const std::optional<int> Tamper = ParseMode(O.Tamper, "--tamper");
    if (O.Command == "info" && (Loop || Tamper)) {
        throw TUsageError("--loop и --tamper относятся к команде set");
    }

    // Signals now close the port before they end the program.
    TInterruptScope Interrupts;
    TTerminalFrontEnd FrontEnd(*O.Port, O.Verbose, std::cerr);
    TSystemClock Clock;
    TDetectorSession Session(FrontEnd, Clock, O.Admin);

    Session.Connect();
    if (!Session.Connected()) {
        return ExitDevice;
    }

    int Status = ExitOk;
    if (O.Command == "set") {
        Status = WriteSettings(Session, FrontEnd, Loop, Tamper, O.Admin);
    }

    if (!TTerminalFrontEnd::Interrupted) {
        std::cout << "firmware: " << Session.Firmware() << '\n';
        std::cout << "loop: " << ModeText(Session.LoopAllowed(), Session.LoopMode()) << '\n';
        std::cout << "tamper: " << ModeText(Session.TamperAllowed(), Session.TamperMode()) << '\n';
        std::cout.flush();
    }

    Session.Disconnect();
    return TTerminalFrontEnd::Interrupted ? ExitDevice : Status;
}

int Run(const std::vector<std::string>& Args) {
    try {
        const TOptions O = ParseArguments(Args);
        if (O.Command.empty() || O.Command == "help") {
            (O.Command.empty() ? std::cerr : std::cout) << Usage;
            return O.Command.empty() ? ExitUsage : ExitOk;
        }
        if (O.Command == "ports") {
            return RunPorts();
        }
        if (O.Command != "rules" && O.Command != "check" && O.Command != "info" &&
            O.Command != "set") {
            throw TUsageError("Неизвестная команда: " + O.Command);
        }
        LoadRules(O);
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
    PrepareConsole();
    const int Status = Run(std::vector<std::string>(argv + 1, argv + argc));
    // A signal that came while the port was open ends the program now that
    // the port is closed.
    EndIfInterrupted();
    return Status;
}
