/*
 * Option texts are checked and stored into a TSimOptions one at a time, and SimOptionArguments
 * turns the result back into texts that the same parser reads. The Faults table serves both
 * directions, so a fault's name is written in one place. ApplySwapItem likewise has two uses:
 * ParseList tries each item on scratch options to check its form, and the swap list applies it for
 * real when that detector's turn comes.
 */
#include "sim/TSimOptions.h"

namespace {

// The faults of a detector's history are not listed, so ParseFault refuses them and SimFaultName
// gives "none" for them. A new fault needs an entry here before an option can name it.
const struct {
    const char* Name;
    TSimFault Fault;
} Faults[] = {
    {"none", TSimFault::None},
    {"silent", TSimFault::Silent},
    {"split", TSimFault::Split},
    {"bytes", TSimFault::ByteByByte},
    {"flood", TSimFault::Flood},
    {"zero", TSimFault::ZeroBytes},
    {"garbage", TSimFault::Garbage},
    {"nowrites", TSimFault::NoWrites},
    {"keepsmodes", TSimFault::KeepsModes},
    {"unsolicited", TSimFault::Unsolicited},
    {"okflood", TSimFault::OkFlood},
    {"writeerror", TSimFault::WriteError},
    {"writesilent", TSimFault::WriteSilent},
    {"late", TSimFault::Late},
};

// Accepts exactly "nc" and "no", in lower case; on any other text Mode keeps its value.
bool ParseMode(const std::string& Text, int& Mode) {
    if (Text == "nc") {
        Mode = 1;
    } else if (Text == "no") {
        Mode = 0;
    } else {
        return false;
    }
    return true;
}

bool ParseFault(const std::string& Text, TSimFault& Fault) {
    for (const auto& Entry : Faults) {
        if (Text == Entry.Name) {
            Fault = Entry.Fault;
            return true;
        }
    }
    return false;
}

bool ParseNumber(const std::string& Text, unsigned& Value) {
    // Seven digits at most keep the value within 9999999, so std::stoul cannot throw and the cast
    // loses nothing. The digit check also refuses signs and blanks, which std::stoul alone would
    // let through.
    if (Text.empty() || Text.size() > 7 ||
        Text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    Value = static_cast<unsigned>(std::stoul(Text));
    return true;
}

bool ParseList(const std::string& Text, std::vector<std::string>& Items) {
    Items.clear();
    std::size_t Start = 0;
    for (;;) {
        const std::size_t Comma = Text.find(',', Start);
        // For the last item Comma is npos, and substr cuts the huge count down to the end of the
        // text. An empty text or a trailing comma yields an empty item, which is refused below.
        Items.push_back(Text.substr(Start, Comma - Start));
        TSimOptions Check;
        if (Items.back().empty() || !ApplySwapItem(Items.back(), Check)) {
            return false;
        }
        if (Comma == std::string::npos) {
            return true;
        }
        Start = Comma + 1;
    }
}

} // namespace

std::string ApplySimOption(const std::string& Option, const std::string& Value,
                           TSimOptions& Options) {
    bool Valid = true;
    if (Option == "--firmware") {
        Options.Firmware = Value;
    } else if (Option == "--loop") {
        Valid = ParseMode(Value, Options.LoopMode);
    } else if (Option == "--tamper") {
        Valid = ParseMode(Value, Options.TamperMode);
    } else if (Option == "--delay") {
        Valid = ParseNumber(Value, Options.DelayMs);
    } else if (Option == "--fault") {
        Valid = ParseFault(Value, Options.Fault);
    } else if (Option == "--mode-reply") {
        Options.ModeReply = Value;
    } else if (Option == "--swap") {
        Valid = ParseList(Value, Options.SwapFirmwares);
    } else if (Option == "--swap-off") {
        Valid = ParseNumber(Value, Options.SwapOffMs);
    } else if (Option == "--swap-after") {
        Valid = ParseNumber(Value, Options.SwapAfterVersions) && Options.SwapAfterVersions > 0;
    } else {
        return "unknown option: " + Option;
    }
    return Valid ? std::string() : "bad value for " + Option + ": " + Value;
}

// Firmware, modes, delay and fault are always written. The mode reply appears only when it is set,
// and the three swap options only together, when there is a list.
std::vector<std::string> SimOptionArguments(const TSimOptions& Options) {
    std::vector<std::string> Arguments = {"--firmware", Options.Firmware,
                                          "--loop",     Options.LoopMode != 0 ? "nc" : "no",
                                          "--tamper",   Options.TamperMode != 0 ? "nc" : "no",
                                          "--delay",    std::to_string(Options.DelayMs),
                                          "--fault",    SimFaultName(Options.Fault)};
    if (!Options.ModeReply.empty()) {
        Arguments.insert(Arguments.end(), {"--mode-reply", Options.ModeReply});
    }
    if (!Options.SwapFirmwares.empty()) {
        std::string List;
        for (const std::string& Firmware : Options.SwapFirmwares) {
            // Joins the items as ParseList splits them: "A" and "B:no" give "A,B:no".
            List += (List.empty() ? "" : ",") + Firmware;
        }
        Arguments.insert(Arguments.end(),
                         {"--swap", List, "--swap-after", std::to_string(Options.SwapAfterVersions),
                          "--swap-off", std::to_string(Options.SwapOffMs)});
    }
    return Arguments;
}

bool ApplySwapItem(const std::string& Item, TSimOptions& Options) {
    const std::size_t First = Item.find(':');
    const std::string Firmware = Item.substr(0, First);
    if (Firmware.empty()) {
        return false;
    }
    // Works on a copy, so an item whose last part is wrong, such as "A:no:x", leaves the caller's
    // options untouched.
    TSimOptions Changed = Options;
    Changed.Firmware = Firmware;
    if (First != std::string::npos) {
        // In "TQH3.001.007:no:nc" the colons are at 12 and 15, so the loop mode is the two
        // characters from 13 and the tamper mode the rest from 16. With one colon Second is npos,
        // the loop mode runs to the end and the tamper mode stays as copied. An empty mode or a
        // third colon fails in ParseMode.
        const std::size_t Second = Item.find(':', First + 1);
        if (!ParseMode(Item.substr(First + 1, Second - First - 1), Changed.LoopMode) ||
            (Second != std::string::npos &&
             !ParseMode(Item.substr(Second + 1), Changed.TamperMode))) {
            return false;
        }
    }
    Options = Changed;
    return true;
}

std::string SimFaultName(TSimFault Fault) {
    for (const auto& Entry : Faults) {
        if (Entry.Fault == Fault) {
            return Entry.Name;
        }
    }
    return "none";
}
