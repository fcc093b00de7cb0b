// Fuzz target for what a detector sends back: completeness, model codes,
// firmware cleaning, modes, log lines and the code-page conversion, all on
// arbitrary bytes.
#include "fuzz/FuzzCheck.h"
#include "protocol/AdminWord.h"
#include "protocol/ReplyText.h"
#include "text/TextCodec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

char Upper(char C) {
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

bool ContainsOK(const std::string& Text) {
    std::string Up = Text;
    for (char& C : Up) {
        C = Upper(C);
    }
    return Up.find("OK") != std::string::npos;
}

bool Trimmed(const std::string& Text) {
    return Text.empty() || (static_cast<unsigned char>(Text.front()) > 32 &&
                            static_cast<unsigned char>(Text.back()) > 32);
}

void CheckLogMessages(const std::string& Text) {
    const std::vector<std::string> Messages = LogMessages(Text);
    if (Text.find('\r') == std::string::npos) {
        DS_FUZZ_CHECK(Messages.size() == 1 && Messages[0] == Text);
        return;
    }
    std::size_t Total = 0;
    for (const std::string& M : Messages) {
        DS_FUZZ_CHECK(!M.empty());
        DS_FUZZ_CHECK(M.find_first_of("\r\n") == std::string::npos);
        DS_FUZZ_CHECK(Trimmed(M));
        DS_FUZZ_CHECK(Text.find(M) != std::string::npos);
        Total += M.size();
    }
    DS_FUZZ_CHECK(Total <= Text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Reply(reinterpret_cast<const char*>(Data), Size);

    DS_FUZZ_CHECK(ReplyHasOK(Reply) == ContainsOK(Reply));

    // Administrator mode accepts every model normal mode accepts.
    if (RecognizeModel(Reply, false)) {
        DS_FUZZ_CHECK(RecognizeModel(Reply, true));
    }

    const std::string Firmware = CleanFirmware(Reply);
    DS_FUZZ_CHECK(Firmware.size() <= Reply.size());
    DS_FUZZ_CHECK(Firmware.find_first_of("\r\n") == std::string::npos);
    DS_FUZZ_CHECK(Trimmed(Firmware));
    DS_FUZZ_CHECK(TrimControl(Firmware) == Firmware);

    // A reply that names a mode holds its two digits once blanks and NULs
    // are left out.
    if (const std::optional<TContactMode> Mode = StatedMode(Reply)) {
        std::string Bare;
        for (const char C : Reply) {
            if (C != ' ' && C != '\0') {
                Bare += C;
            }
        }
        DS_FUZZ_CHECK(Bare.find(ModeValue(*Mode)) != std::string::npos);
    }

    CheckLogMessages(Reply);

    // Replies are shown as UTF-8: always well formed, and back to the same
    // bytes except the one byte code page 1251 leaves undefined.
    const std::string Shown = AnsiToUtf8(Reply);
    DS_FUZZ_CHECK(fuzz::ValidUtf8(Shown));
    DS_FUZZ_CHECK(Shown.size() <= 3 * Reply.size());
    std::string Expected = Reply;
    for (char& C : Expected) {
        if (static_cast<unsigned char>(C) == 0x98) {
            C = '?';
        }
    }
    DS_FUZZ_CHECK(Utf8ToAnsi(Shown) == Expected);
    CheckLogMessages(Shown);

    // Arbitrary bytes taken as UTF-8 (a command or a port name): one byte
    // out for every character, and never more bytes than came in.
    DS_FUZZ_CHECK(Utf8ToAnsi(Reply).size() <= Reply.size());

    DS_FUZZ_CHECK(!IsAdminArgument(Reply, ""));
    (void)IsAdminArgument(Reply, AdminWord());

    return 0;
}
