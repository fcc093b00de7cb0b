// detector-setup-cli scan: which ports have a detector. The ports are probed
// at the same time (up to 512 at once, on threads with a small stack), each
// with one "+v" and the usual reply time-out, so a scan of a few hundred
// ports takes about one time-out. Nothing but "+v" is sent, and a port another program holds is
// not opened (the serial layer's open refuses it).
#pragma once

#include "rules/FilterUnit.h"

#include "protocol/TClock.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

enum class TScanStatus {
    Detector,       // a served detector: firmware and what it allows
    NotSupported,   // a known model whose firmware allows nothing here
    UnknownVersion, // something answered, but no model served here
    NoAnswer,
    Busy,         // held by another program
    NoPermission, // not ours to open
    NotFound,
    NotSerial, // opened, but the line could not be set up
    OpenFailed,
    Interrupted,
};

struct TScanResult {
    std::string Port;
    std::string Description; // what the port is, may be empty
    TScanStatus Status = TScanStatus::NoAnswer;
    std::string Firmware; // Detector, NotSupported (at most ShownReplyLimit bytes)
    bool Loop = false;    // Detector: the settings it allows
    bool Tamper = false;
    std::string Reply;  // UnknownVersion: what came back, cleaned and cut the same way
    std::string Detail; // open failures: the system's wording
    std::string Log;    // the exchange, when asked for
};

// The ports a scan probes: the system's, in the window's order, then those
// of `Extra` not among them. A device named twice (a link and its target)
// is kept once, under the name that came first.
std::vector<std::string> ScanPortNames(const std::vector<std::string>& Extra);

// Makes the clock of one port's probe (tests give a fake one).
using TClockFactory = std::function<std::unique_ptr<TClock>()>;

// Probes `Ports` at once (see above); the results are in the same order.
// `Verbose` keeps each port's exchange in its Log.
// The firmware rules are `Rules`.
std::vector<TScanResult> ScanPorts(const std::vector<std::string>& Ports, const TFilter& Rules,
                                   bool AdminMode, bool Verbose,
                                   const TClockFactory& MakeClock = {});

// "COM5 (USB-SERIAL CH340 (COM5)): TQH3.001.007, loop: можно настроить,
// tamper: нельзя настроить".
std::string ScanResultText(const TScanResult& Result);

// Whether the rules let a setting be made, in words that are no mode ("no"
// would read as normally open): "можно настроить" or "нельзя настроить".
const char* SettingAllowedText(bool Allowed);
nlohmann::ordered_json ScanResultJson(const TScanResult& Result);

// The whole command: 0 when a served detector was found, 1 when none was.
int RunScanCommand(const std::vector<std::string>& ExtraPorts, const TFilter& Rules, bool AdminMode,
                   bool Json, bool Verbose, std::ostream& Out, std::ostream& Err);

// The command on `Ports` as they are: no ports at all is said on `Err` (with
// --json, an empty list on `Out` too) and counts as none found.
int ScanAndPrint(const std::vector<std::string>& Ports, const TFilter& Rules, bool AdminMode,
                 bool Json, bool Verbose, std::ostream& Out, std::ostream& Err);
