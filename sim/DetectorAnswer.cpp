/*
 * Builds a simulated detector's replies as plain strings. DetectorAnswer matches the whole command
 * and changes the caller's modes only on an accepted write. The remaining helpers make filler
 * text, damaged forms of a reply or a cutting point from their arguments alone.
 */
#include "sim/DetectorAnswer.h"

#include <cstdint>

namespace {

bool ParseMode(const std::string& Value, int& Mode) {
    if (Value == "00" || Value == "01") {
        Mode = Value[1] - '0';
        return true;
    }
    return false;
}

} // namespace

bool IsModeWrite(const std::string& Command) {
    return Command.rfind("+ms=", 0) == 0 || Command.rfind("+mt=", 0) == 0;
}

std::string DetectorAnswer(const std::string& Command, const std::string& Firmware,
                           const std::string& ModeReply, TDetectorModes& Modes, bool KeepsModes) {
    if (Command == "+v") {
        return Firmware + "\r\nOK\r\n";
    }
    if (Command == "+ms" || Command == "+mt") {
        const int Mode = Command == "+ms" ? Modes.Loop : Modes.Tamper;
        if (!ModeReply.empty()) {
            return ModeReply;
        }
        return Mode != 0 ? "01\r\nOK\r\n" : "00\r\nOK\r\n";
    }
    int Mode = 0;
    // The value starts after the four characters of "+ms=": "+ms=01" gives 1, while "+ms=1" and
    // "+ms=02" fall through to ERROR.
    if (IsModeWrite(Command) && ParseMode(Command.substr(4), Mode)) {
        if (!KeepsModes) {
            (Command[2] == 's' ? Modes.Loop : Modes.Tamper) = Mode;
        }
        return "OK\r\n";
    }
    return "ERROR\r\n";
}

std::string FloodText(std::size_t Size) {
    // Without a k or a capital letter neither OK nor ERROR can arise; the fixed start value below
    // gives the same text for the same size.
    static const char Alphabet[] = "abcdefghijlmnopqrstuvwxyz0123456789#$%&*+-/=?@_~ ";
    std::string Text(Size, ' ');
    std::uint32_t State = 12345;
    for (char& Char : Text) {
        State = State * 1103515245u + 12345u;
        Char = Alphabet[(State >> 16) % (sizeof(Alphabet) - 1)];
    }
    return Text;
}

std::string OkLines(std::size_t Size) {
    std::string Text;
    // The last line may pass Size by up to three bytes: 5 gives two lines, 8 bytes.
    Text.reserve(Size + 4);
    while (Text.size() < Size) {
        Text += "OK\r\n";
    }
    return Text;
}

std::string WithZeroBytes(const std::string& Reply) {
    std::string Shaped = std::string(2, '\0') + Reply;
    Shaped.insert(Shaped.size() - 2, 1, '\0');
    return Shaped;
}

std::string WithGarbage(const std::string& Reply) {
    return "\x01\xFFzz" + Reply + "\x01\xFFzz";
}

std::size_t SplitPoint(const std::string& Reply) {
    const std::size_t Ok = Reply.find("OK");
    // The cut falls between O and K: "01\r\nOK\r\n" is cut at 5.
    return Ok != std::string::npos ? Ok + 1 : Reply.size() / 2;
}
