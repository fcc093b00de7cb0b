#include "cli/ScanCommand.h"

#include "cli/InterruptSignals.h"
#include "cli/JsonOutput.h"
#include "cli/TTerminalFrontEnd.h"
#include "cli/TWorkerThreads.h"
#include "cli/TerminalText.h"
#include "protocol/ReplyText.h"
#include "protocol/TClock.h"
#include "protocol/TDetectorLine.h"
#include "rules/FilterUnit.h"
#include "serial/COMPortList.h"
#include "serial/COMUtils.h"
#include "serial/PortDescription.h"
#include "serial/TCOMPort.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <sstream>

namespace {

// At most this many ports are probed at once (threads, open ports); the
// others wait for a probe to end. A scan of up to this many ports takes one
// reply time-out.
constexpr std::size_t MaxProbes = 512;

TScanStatus FromOpenFailure(TCOMOpenFailure Kind) {
    switch (Kind) {
    case TCOMOpenFailure::Busy:
        return TScanStatus::Busy;
    case TCOMOpenFailure::AccessDenied:
        return TScanStatus::NoPermission;
    case TCOMOpenFailure::NotFound:
        return TScanStatus::NotFound;
    case TCOMOpenFailure::Setup:
        return TScanStatus::NotSerial;
    default:
        return TScanStatus::OpenFailed;
    }
}

const char* StatusName(TScanStatus Status) {
    switch (Status) {
    case TScanStatus::Detector:
        return "detector";
    case TScanStatus::NotSupported:
        return "not-supported";
    case TScanStatus::UnknownVersion:
        return "unknown-version";
    case TScanStatus::NoAnswer:
        return "no-answer";
    case TScanStatus::Busy:
        return "busy";
    case TScanStatus::NoPermission:
        return "no-permission";
    case TScanStatus::NotFound:
        return "not-found";
    case TScanStatus::NotSerial:
        return "not-serial";
    case TScanStatus::OpenFailed:
        return "open-failed";
    case TScanStatus::Interrupted:
        return "interrupted";
    }
    return "open-failed";
}

// Probes one port. False, with nothing of `Result` touched, when `GiveBack`
// and the port could not be opened for want of a file descriptor: it is to
// be probed again once fewer ports are open at once.
bool Probe(TScanResult& Result, const TFilter& Rules, bool AdminMode, bool Verbose,
           const TClockFactory& MakeClock, bool GiveBack) {
    std::ostringstream Log;
    TTerminalFrontEnd FrontEnd(Result.Port, Verbose, Log);
    const std::unique_ptr<TClock> Clock =
        MakeClock ? MakeClock() : std::make_unique<TSystemClock>();
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, *Clock, Port, Rules, AdminMode);
    if (!Session.OpenPort(Result.Port)) {
        const TCOMOpenError& Error = Session.LastOpenError();
        if (GiveBack && COMOpenLackedHandles(Error) && !FrontEnd.Terminated()) {
            return false;
        }
        Result.Status = FromOpenFailure(Error.Kind);
        Result.Detail = Error.SystemText;
    } else {
        const TIdentifyResult Identified = Session.ReadVersion(1);
        if (Identified == TIdentifyResult::Identified) {
            Result.Firmware = ShortReply(Session.Firmware());
            if (Session.CheckFirmware()) {
                Result.Status = TScanStatus::Detector;
                Result.Loop = Session.Allowed(TSetting::Loop);
                Result.Tamper = Session.Allowed(TSetting::Tamper);
            } else {
                Result.Status = TScanStatus::NotSupported;
            }
        } else if (Identified == TIdentifyResult::ModelNotServed) {
            Result.Status = TScanStatus::UnknownVersion;
            Result.Reply = ShortReply(CleanFirmware(Session.VersionReply()));
        } else {
            Result.Status = TScanStatus::NoAnswer;
        }
        Session.ClosePort();
    }
    if (FrontEnd.Terminated() && Result.Status != TScanStatus::Detector) {
        Result.Status = TScanStatus::Interrupted;
    }
    Result.Log = Log.str();
    return true;
}

} // namespace

std::vector<std::string> ScanPortNames(const std::vector<std::string>& Extra) {
    std::vector<std::string> Names;
    GetCOMPortList(Names);
    Names.insert(Names.end(), Extra.begin(), Extra.end());
    // One device under two names (a link and its target, "ttyS0" and
    // "/dev/ttyS0") is probed once, under the first: two probes at once
    // would find each other holding it.
    std::vector<std::string> Ports;
    std::set<std::string> Seen;
    for (const std::string& Name : Names) {
        const std::string Identity = COMPortIdentity(Name);
        if (Seen.insert(Identity.empty() ? "name " + Name : "device " + Identity).second) {
            Ports.push_back(Name);
        }
    }
    return Ports;
}

std::vector<TScanResult> ScanPorts(const std::vector<std::string>& Ports, const TFilter& Rules,
                                   bool AdminMode, bool Verbose, const TClockFactory& MakeClock) {
    const std::vector<TPortDescription> Descriptions = DescribeCOMPorts(Ports);
    std::vector<TScanResult> Results(Ports.size());
    for (std::size_t I = 0; I < Ports.size(); ++I) {
        Results[I].Port = Ports[I];
        Results[I].Description = Descriptions[I].Text;
    }

    // Each worker probes the next port not yet taken until none is left.
    // One whose probe ran out of memory (an address space too small for so
    // many at once) or of file descriptors (ulimit -n) gives the port back
    // for another worker and stops, leaving its share to the others: as
    // many probe at once as the limits allow. What is given back after every
    // other worker has ended is probed here at the end (`Last`).
    std::atomic<std::size_t> Next{0};
    std::mutex Lock;
    std::vector<std::size_t> Again;
    // Giving a port back must not need memory itself.
    Again.reserve(Results.size());
    auto Take = [&](std::size_t& I) {
        I = Next++;
        if (I < Results.size()) {
            return true;
        }
        const std::lock_guard<std::mutex> Hold(Lock);
        if (Again.empty()) {
            return false;
        }
        I = Again.back();
        Again.pop_back();
        return true;
    };
    auto Work = [&](bool Last) {
        for (std::size_t I = 0; Take(I);) {
            if (Interrupted()) {
                Results[I].Status = TScanStatus::Interrupted;
                continue;
            }
            bool Done = true;
            try {
                Done = Probe(Results[I], Rules, AdminMode, Verbose, MakeClock, !Last);
            } catch (const std::bad_alloc&) {
                // What the failed probe left is cleared (no memory needed).
                Results[I].Firmware.clear();
                Results[I].Reply.clear();
                Results[I].Detail.clear();
                Results[I].Log.clear();
                Done = Last;
                if (Last) {
                    Results[I].Status = TScanStatus::OpenFailed;
                    Results[I].Detail = "не хватило памяти";
                }
            }
            if (!Done) {
                const std::lock_guard<std::mutex> Hold(Lock);
                Again.push_back(I);
                return;
            }
        }
    };
    // This thread is a worker too: when no thread at all can be made, the
    // ports are probed here one after another.
    TWorkerThreads Workers;
    const std::size_t Wanted = std::min(Ports.size(), MaxProbes);
    for (std::size_t Started = 1; Started < Wanted && Workers.Start([&] { Work(false); });
         ++Started) {
    }
    Work(false);
    Workers.JoinAll();
    Work(true);
    return Results;
}

const char* SettingAllowedText(bool Allowed) {
    return Allowed ? "можно настроить" : "нельзя настроить";
}

std::string ScanResultText(const TScanResult& R) {
    std::string Text = R.Port;
    if (!R.Description.empty()) {
        Text += " (" + R.Description + ")";
    }
    Text += ": ";
    switch (R.Status) {
    case TScanStatus::Detector:
        return Text + R.Firmware + ", loop: " + SettingAllowedText(R.Loop) +
               ", tamper: " + SettingAllowedText(R.Tamper);
    case TScanStatus::NotSupported:
        return Text + R.Firmware + ", прибор не поддерживается";
    case TScanStatus::UnknownVersion:
        return Text + "версия прибора не поддерживается (ответ: " + R.Reply + ")";
    case TScanStatus::NoAnswer:
        return Text + "нет ответа";
    case TScanStatus::Busy:
        return Text + "занят другой программой";
    case TScanStatus::NoPermission:
        return Text + "нет прав на доступ";
    case TScanStatus::NotFound:
        return Text + "нет такого порта";
    case TScanStatus::NotSerial:
        return Text + "не последовательный порт";
    case TScanStatus::OpenFailed:
        return Text + "не открывается" + (R.Detail.empty() ? "" : " (" + R.Detail + ")");
    case TScanStatus::Interrupted:
        return Text + "прервано";
    }
    return Text;
}

nlohmann::ordered_json ScanResultJson(const TScanResult& R) {
    nlohmann::ordered_json Json = {
        {"port", R.Port},
        {"description", R.Description},
        {"status", StatusName(R.Status)},
    };
    if (R.Status == TScanStatus::Detector || R.Status == TScanStatus::NotSupported) {
        Json["firmware"] = R.Firmware;
    }
    if (R.Status == TScanStatus::Detector) {
        Json["loop"] = R.Loop;
        Json["tamper"] = R.Tamper;
    }
    if (R.Status == TScanStatus::UnknownVersion) {
        Json["reply"] = R.Reply;
    }
    if (!R.Detail.empty()) {
        Json["detail"] = R.Detail;
    }
    return Json;
}

int RunScanCommand(const std::vector<std::string>& ExtraPorts, const TFilter& Rules, bool AdminMode,
                   bool Json, bool Verbose, std::ostream& Out, std::ostream& Err) {
    return ScanAndPrint(ScanPortNames(ExtraPorts), Rules, AdminMode, Json, Verbose, Out, Err);
}

int ScanAndPrint(const std::vector<std::string>& Ports, const TFilter& Rules, bool AdminMode,
                 bool Json, bool Verbose, std::ostream& Out, std::ostream& Err) {
    if (Ports.empty()) {
        Err << "Последовательных портов нет.\n";
        // A script reading the document still gets one: the empty list.
        if (Json) {
            WriteJsonDocument(Out, {{"ports", nlohmann::ordered_json::array()}});
        }
        return 1;
    }
    std::vector<TScanResult> Results;
    {
        // A signal closes every port before it ends the program.
        TInterruptScope Interrupts;
        Results = ScanPorts(Ports, Rules, AdminMode, Verbose);
    }
    if (Interrupted()) {
        return 1;
    }
    if (Verbose) {
        for (const TScanResult& R : Results) {
            Err << TerminalText("--- " + R.Port + '\n' + R.Log);
        }
        Err.flush();
    }
    const bool Found = std::any_of(Results.begin(), Results.end(), [](const TScanResult& R) {
        return R.Status == TScanStatus::Detector;
    });
    if (Json) {
        nlohmann::ordered_json List = nlohmann::ordered_json::array();
        for (const TScanResult& R : Results) {
            List.push_back(ScanResultJson(R));
        }
        WriteJsonDocument(Out, {{"ports", List}});
    } else {
        for (const TScanResult& R : Results) {
            Out << TerminalText(ScanResultText(R)) << '\n';
        }
        Out.flush();
    }
    return Found ? 0 : 1;
}
