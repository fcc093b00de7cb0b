// Fuzz target for the rules text. Every input is taken two ways: as the bytes
// of a rules file (decoded by its byte-order mark, split into lines), and as
// lines taken verbatim at LF (undecoded bytes straight into the parser).
// Whatever the text, parsing either succeeds with lists that answer for
// their own entries, or raises the conversion error and keeps in its lists
// what came before the bad item (lists that still answer for their own
// entries); nothing else may escape.
#include "fuzz/FuzzCheck.h"
#include "rules/FilterUnit.h"
#include "text/EConvertError.h"
#include "text/TextCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Entries checked one by one through ForEach when a list is this small.
constexpr std::uint64_t EnumerateLimit = 4096;

bool IsHeader(const std::string& Line, const char* Header) {
    std::size_t B = 0;
    std::size_t E = Line.size();
    while (B < E && static_cast<unsigned char>(Line[B]) <= 32) {
        ++B;
    }
    while (E > B && static_cast<unsigned char>(Line[E - 1]) <= 32) {
        --E;
    }
    std::string Word = Line.substr(B, E - B);
    for (char& C : Word) {
        if (C >= 'a' && C <= 'z') {
            C = static_cast<char>(C - 'a' + 'A');
        }
    }
    return Word == Header;
}

bool HasHeader(const std::vector<std::string>& Lines, const char* Header) {
    for (const std::string& Line : Lines) {
        if (IsHeader(Line, Header)) {
            return true;
        }
    }
    return false;
}

void CheckList(const TFilterList& List) {
    for (const TFilterRange& Range : List.Ranges()) {
        DS_FUZZ_CHECK(Range.First <= Range.Last);
        DS_FUZZ_CHECK(List.Contains(FormatFirmwareEntry(Range.Name, Range.First)));
        DS_FUZZ_CHECK(List.Contains(FormatFirmwareEntry(Range.Name, Range.Last)));
    }
    DS_FUZZ_CHECK(List.Empty() == (List.Count() == 0));
    if (List.Count() <= EnumerateLimit) {
        std::uint64_t Visited = 0;
        List.ForEach([&](const std::string& Entry) {
            ++Visited;
            DS_FUZZ_CHECK(List.Contains(Entry));
            return true;
        });
        DS_FUZZ_CHECK(Visited == List.Count());
    }
}

void CheckParse(std::vector<std::string> Lines) {
    const bool BothHeaders = HasHeader(Lines, "[LOOP]") && HasHeader(Lines, "[TAMPER]");
    TFilter Rules;
    Rules.SetLines(std::move(Lines));
    try {
        Rules.ParseFilter();
    } catch (const EConvertError& Error) {
        DS_FUZZ_CHECK(BothHeaders);
        CheckList(Rules.LoopList());
        CheckList(Rules.TamperList());
        const std::string Message = Error.what();
        const std::string Tail = "' is not a valid integer value";
        DS_FUZZ_CHECK(Message.size() >= Tail.size() + 1 && Message.front() == '\'');
        DS_FUZZ_CHECK(Message.compare(Message.size() - Tail.size(), Tail.size(), Tail) == 0);
        return;
    }
    if (!BothHeaders) {
        DS_FUZZ_CHECK(Rules.LoopList().Empty() && Rules.TamperList().Empty());
    }
    CheckList(Rules.LoopList());
    CheckList(Rules.TamperList());
}

// The text with every line break made LF and a break at the very end
// dropped: what joining SplitLines' result with LF must give back.
std::string NormalizedBreaks(const std::string& Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\r') {
            Out += '\n';
            if (I + 1 < Text.size() && Text[I + 1] == '\n') {
                ++I;
            }
        } else {
            Out += Text[I];
        }
    }
    if (!Out.empty() && Out.back() == '\n') {
        Out.pop_back();
    }
    return Out;
}

void CheckFileBytes(const std::string& Bytes) {
    const std::string Text = DecodeTextFile(Bytes);
    DS_FUZZ_CHECK(fuzz::ValidUtf8(Text));
    // At most three bytes of UTF-8 for each byte read, and one U+FFFD for an
    // odd byte at the end.
    DS_FUZZ_CHECK(Text.size() <= 3 * Bytes.size() + 3);

    std::vector<std::string> Lines = SplitLines(Text);
    std::string Joined;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        DS_FUZZ_CHECK(Lines[I].find_first_of("\r\n") == std::string::npos);
        if (I > 0) {
            Joined += '\n';
        }
        Joined += Lines[I];
    }
    DS_FUZZ_CHECK(Joined == NormalizedBreaks(Text));
    CheckParse(std::move(Lines));
}

void CheckRawLines(const std::string& Bytes) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    for (std::size_t I = 0; I <= Bytes.size(); ++I) {
        if (I == Bytes.size() || Bytes[I] == '\n') {
            Lines.push_back(Bytes.substr(Start, I - Start));
            Start = I + 1;
        }
    }
    CheckParse(std::move(Lines));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    CheckFileBytes(Bytes);
    CheckRawLines(Bytes);
    return 0;
}
