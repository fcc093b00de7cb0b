// Firmware rules: loading the rules text and answering from its two lists.
#include "rules/FilterUnit.h"

#include "rules/ExecutablePath.h"
#include "rules/SiteRules.h"
#include "text/EConvertError.h"
#include "text/StrToInt.h"
#include "text/TextCodec.h"
#include "text/Utf8.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Longest text taken after ".." as a range's last number, in characters.
constexpr std::size_t RangeLastLimit = 255;

bool IsBlank(char C) {
    const auto B = static_cast<unsigned char>(C);
    return B >= 1 && B <= 32;
}

enum class THeader { None, Loop, Tamper };

// Only ASCII letters occur in the headers; no other letter upper-cases to
// one of them.
bool SameLetters(std::string_view Text, std::string_view Upper) {
    if (Text.size() != Upper.size())
        return false;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        const char U = (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
        if (U != Upper[I])
            return false;
    }
    return true;
}

THeader HeaderOf(std::string_view Line) {
    std::size_t Begin = 0;
    std::size_t End = Line.size();
    while (Begin < End && static_cast<unsigned char>(Line[Begin]) <= 32)
        ++Begin;
    while (End > Begin && static_cast<unsigned char>(Line[End - 1]) <= 32)
        --End;
    const std::string_view Word = Line.substr(Begin, End - Begin);
    if (SameLetters(Word, "[LOOP]"))
        return THeader::Loop;
    if (SameLetters(Word, "[TAMPER]"))
        return THeader::Tamper;
    return THeader::None;
}

// Adds the entries of one rule line to `List`, item by item.
void AddRuleLine(std::string_view Line, TFilterList& List) {
    const auto Equals = Line.find('=');
    if (Equals == std::string_view::npos)
        return;
    const std::string_view Name = Line.substr(0, Equals);
    ForEachRuleItem(Line.substr(Equals + 1), [&](const std::string& Item) {
        const auto Dots = Item.find("..");
        if (Dots == std::string::npos) {
            const std::int32_t Number = StrToInt(Item);
            List.Add(Name, Number, Number);
        } else {
            const std::int32_t First = StrToInt(std::string_view(Item).substr(0, Dots));
            const std::int32_t Last =
                StrToInt(FirstCharacters(Item.substr(Dots + 2), RangeLastLimit));
            List.Add(Name, First, Last);
        }
    });
}

fs::path PathFromUtf8(const std::string& Text) {
    return fs::path(std::u8string(Text.begin(), Text.end()));
}

std::string Utf8FromPath(const fs::path& Path) {
    const std::u8string Text = Path.u8string();
    return std::string(Text.begin(), Text.end());
}

std::string ReasonOf(const std::error_code& Code) {
    if (Code == std::errc::permission_denied || Code == std::errc::operation_not_permitted)
        return "доступ запрещён";
    if (Code == std::errc::no_such_file_or_directory)
        return "файл не найден";
    if (Code == std::errc::is_a_directory)
        return "это папка";
    if (Code == std::errc::not_a_directory)
        return "часть пути не является папкой";
    return Code.message();
}

[[noreturn]] void RaiseFileError(const std::string& Path, const std::string& Reason) {
    throw EFileError("Не удалось прочитать файл настроек " + Path + ": " + Reason);
}

// The bytes of the rules file, or nothing when there is no such file (a
// folder of that name is none) and it is not required.
std::optional<std::string> ReadRulesFile(const std::string& Path, bool Required) {
    const fs::path File = PathFromUtf8(Path);
    std::error_code Code;
    const fs::file_status Status = fs::status(File, Code);
    const bool Missing = !fs::exists(Status);
    if (Missing && (!Code || Code == std::errc::no_such_file_or_directory)) {
        if (!Required)
            return std::nullopt;
        RaiseFileError(Path, ReasonOf(std::make_error_code(std::errc::no_such_file_or_directory)));
    }
    if (Missing)
        RaiseFileError(Path, ReasonOf(Code));
    if (fs::is_directory(Status)) {
        if (!Required)
            return std::nullopt;
        RaiseFileError(Path, ReasonOf(std::make_error_code(std::errc::is_a_directory)));
    }
    // A pipe would block the open until someone writes to it, and a device
    // such as /dev/zero would be read until memory runs out.
    if (!fs::is_regular_file(Status))
        RaiseFileError(Path, "это не обычный файл");
    errno = 0;
    std::ifstream Stream(File, std::ios::binary);
    if (!Stream.is_open()) {
        const int Error = errno != 0 ? errno : EACCES;
        RaiseFileError(Path, ReasonOf(std::error_code(Error, std::generic_category())));
    }
    // istream::read turns a failing read into badbit, which is checked. The
    // size is judged by what is read, not by what the file said it held.
    std::string Bytes;
    char Chunk[65536];
    while (Stream.read(Chunk, sizeof Chunk) || Stream.gcount() > 0) {
        const auto Got = static_cast<std::size_t>(Stream.gcount());
        if (Bytes.size() + Got > RulesFileLimit)
            RaiseFileError(Path, "файл больше " + std::to_string(RulesFileLimit >> 20) +
                                     " МБ, а файл настроек занимает несколько килобайт");
        Bytes.append(Chunk, Got);
        if (Stream.eof())
            break;
    }
    if (Stream.bad())
        RaiseFileError(Path, "ошибка чтения");
    return Bytes;
}

} // namespace

// ---- TFilterList ----------------------------------------------------------

void TFilterList::Clear() {
    FRanges.clear();
    FNames.clear();
    FNamePool.clear();
}

std::string_view TFilterList::NameOf(std::uint32_t Index) const {
    const TName& N = FNames[Index];
    return std::string_view(FNamePool).substr(N.Offset, N.Size);
}

void TFilterList::Add(std::string_view Name, std::int32_t First, std::int32_t Last) {
    if (Last < First)
        return;
    // The items of one line share its name.
    if (FNames.empty() || NameOf(static_cast<std::uint32_t>(FNames.size() - 1)) != Name) {
        FNames.push_back({static_cast<std::uint32_t>(FNamePool.size()),
                          static_cast<std::uint32_t>(Name.size())});
        FNamePool.append(Name);
    }
    FRanges.push_back({static_cast<std::uint32_t>(FNames.size() - 1), First, Last});
}

bool TFilterList::Contains(const std::string& Firmware) const {
    const auto Dot = Firmware.rfind('.');
    if (Dot == std::string::npos)
        return false;
    const std::string_view Name = std::string_view(Firmware).substr(0, Dot);

    // The number part: an optional minus and at most ten digits, so that it
    // fits a 64-bit value before the range check.
    const std::string_view Text = std::string_view(Firmware).substr(Dot + 1);
    std::size_t I = 0;
    const bool Negative = !Text.empty() && Text[0] == '-';
    if (Negative)
        I = 1;
    if (I == Text.size() || Text.size() - I > 10)
        return false;
    std::int64_t Value = 0;
    for (; I < Text.size(); ++I) {
        if (Text[I] < '0' || Text[I] > '9')
            return false;
        Value = Value * 10 + (Text[I] - '0');
    }
    if (Negative)
        Value = -Value;
    if (Value < INT32_MIN || Value > INT32_MAX)
        return false;
    const auto Number = static_cast<std::int32_t>(Value);
    // Only the spelling "%.3d" gives counts: X.001 but not X.1 or X.0001.
    if (FormatFirmwareEntry(std::string(), Number).substr(1) != Text)
        return false;

    // Ranges of one name come in runs: the name is compared once a run.
    std::uint32_t Compared = UINT32_MAX;
    bool Same = false;
    for (const TSpan& Range : FRanges) {
        if (Range.Name != Compared) {
            Compared = Range.Name;
            Same = NameOf(Range.Name) == Name;
        }
        if (Same && Range.First <= Number && Number <= Range.Last)
            return true;
    }
    return false;
}

std::uint64_t TFilterList::Count() const {
    std::uint64_t Total = 0;
    for (const TSpan& Range : FRanges)
        Total +=
            static_cast<std::uint64_t>(static_cast<std::int64_t>(Range.Last) - Range.First + 1);
    return Total;
}

std::vector<TFilterRange> TFilterList::Ranges() const {
    std::vector<TFilterRange> Copy;
    Copy.reserve(FRanges.size());
    for (const TSpan& Range : FRanges)
        Copy.push_back({std::string(NameOf(Range.Name)), Range.First, Range.Last});
    return Copy;
}

void TFilterList::ForEach(const std::function<bool(const std::string&)>& Visit) const {
    for (const TSpan& Range : FRanges) {
        const std::string Name(NameOf(Range.Name));
        for (std::int64_t N = Range.First; N <= Range.Last; ++N) {
            if (!Visit(FormatFirmwareEntry(Name, static_cast<std::int32_t>(N))))
                return;
        }
    }
}

std::string FormatFirmwareEntry(const std::string& Name, std::int32_t Number) {
    char Digits[16];
    std::snprintf(Digits, sizeof Digits, "%.3d", static_cast<int>(Number));
    std::string Entry = Name;
    Entry += '.';
    Entry += Digits;
    return Entry;
}

// ---- TFilter --------------------------------------------------------------

TFilter::TFilter() = default;
TFilter::~TFilter() = default;

void TFilter::UpdateFilter() {
    LoadFilter();
    ParseFilter();
}

std::vector<std::string> DefaultRulesFiles() {
    std::vector<std::string> Files;
    const std::string Folder = ExecutableDirectory();
    if (!Folder.empty())
        Files.push_back(Utf8FromPath(PathFromUtf8(Folder) / "settings.ini"));
    std::string Site = SiteRulesFile();
    if (!Site.empty())
        Files.push_back(std::move(Site));
    return Files;
}

std::string DefaultRulesFilesText() {
    std::string Text = "Без --rules правила читаются из первого из этих файлов, что есть:\n";
    for (const std::string& File : DefaultRulesFiles())
        Text += "  " + File + "\n";
    return Text + "а если нет ни одного, берутся встроенные в программу.\n";
}

std::string ChooseRulesFile(const std::vector<std::string>& Files) {
    for (const std::string& File : Files) {
        std::error_code Code;
        const fs::file_status Status = fs::status(PathFromUtf8(File), Code);
        // Not there (or a folder, which is no rules file): the next place.
        // Anything else, a file that cannot even be looked at included, is
        // this place's, and its reading says what is wrong with it.
        const bool Missing =
            !fs::exists(Status) && (!Code || Code == std::errc::no_such_file_or_directory);
        if (!Missing && !fs::is_directory(Status))
            return File;
    }
    return Files.empty() ? std::string() : Files.front();
}

std::string TFilter::RulesPath() const {
    if (!FRulesPath.empty())
        return FRulesPath;
    return ChooseRulesFile(DefaultRulesFiles());
}

void TFilter::LoadFilter() {
    const std::string Path = RulesPath();
    std::optional<std::string> Bytes;
    if (!Path.empty())
        Bytes = ReadRulesFile(Path, FRulesRequired);
    // Read first, then replace: a failed read keeps the old text.
    // The built-in text is code page 1251 on every system; a file is decoded
    // by its byte-order mark, else in the system's ANSI code page.
    std::string Text = Bytes ? DecodeTextFile(*Bytes) : Cp1251ToUtf8(BuiltInRulesBytes());
    Bytes.reset();
    SetText(std::move(Text));
}

void TFilter::SetText(std::string Text) {
    // Line breaks of every kind become one LF, in place; a break at the very
    // end adds no empty line, and a last line without one gets it.
    std::size_t Out = 0;
    std::size_t Lines = 0;
    for (std::size_t In = 0; In < Text.size(); ++In) {
        char C = Text[In];
        if (C == '\r') {
            if (In + 1 < Text.size() && Text[In + 1] == '\n')
                ++In;
            C = '\n';
        }
        if (C == '\n')
            ++Lines;
        Text[Out++] = C;
    }
    Text.resize(Out);
    if (!Text.empty() && Text.back() != '\n') {
        Text += '\n';
        ++Lines;
    }
    std::vector<std::uint32_t> Starts;
    Starts.reserve(Lines);
    std::size_t Start = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\n') {
            Starts.push_back(static_cast<std::uint32_t>(Start));
            Start = I + 1;
        }
    }
    FFilter = std::move(Text);
    FLineStarts = std::move(Starts);
}

std::string_view TFilter::Line(std::size_t Index) const {
    const std::size_t Begin = FLineStarts[Index];
    const std::size_t End =
        Index + 1 < FLineStarts.size() ? FLineStarts[Index + 1] - 1 : FFilter.size() - 1;
    return std::string_view(FFilter).substr(Begin, End - Begin);
}

std::vector<std::string> TFilter::Lines() const {
    std::vector<std::string> Copy;
    Copy.reserve(LineCount());
    for (std::size_t I = 0; I < LineCount(); ++I)
        Copy.emplace_back(Line(I));
    return Copy;
}

void TFilter::SetLines(const std::vector<std::string>& Lines) {
    std::string Text;
    std::vector<std::uint32_t> Starts;
    Starts.reserve(Lines.size());
    for (const std::string& L : Lines) {
        Starts.push_back(static_cast<std::uint32_t>(Text.size()));
        Text += L;
        Text += '\n';
    }
    FFilter = std::move(Text);
    FLineStarts = std::move(Starts);
}

void TFilter::ParseFilter() {
    FFilterLoop.Clear();
    FFilterTamper.Clear();

    std::optional<std::size_t> LoopHeader;
    std::optional<std::size_t> TamperHeader;
    std::vector<bool> IsHeader(LineCount(), false);
    for (std::size_t I = 0; I < LineCount(); ++I) {
        const THeader Header = HeaderOf(Line(I));
        if (Header == THeader::Loop)
            LoopHeader = I;
        else if (Header == THeader::Tamper)
            TamperHeader = I;
        IsHeader[I] = Header != THeader::None;
    }
    if (!LoopHeader || !TamperHeader)
        return;

    // Straight into the lists, in the order of the text: a bad number stops
    // the parse there, and what came before it stays (the error names the
    // item, so the user knows where the rules end).
    auto ReadSection = [&](std::size_t Header, TFilterList& List) {
        for (std::size_t I = Header + 1; I < LineCount() && !IsHeader[I]; ++I)
            AddRuleLine(Line(I), List);
    };
    if (*LoopHeader < *TamperHeader) {
        ReadSection(*LoopHeader, FFilterLoop);
        ReadSection(*TamperHeader, FFilterTamper);
    } else {
        ReadSection(*TamperHeader, FFilterTamper);
        ReadSection(*LoopHeader, FFilterLoop);
    }
}

bool TFilter::CheckLoop(const std::string& Firmware) const {
    return FFilterLoop.Contains(Firmware);
}

bool TFilter::CheckTamper(const std::string& Firmware) const {
    return FFilterTamper.Contains(Firmware);
}

// ---- Free functions -------------------------------------------------------

std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    std::size_t I = 0;
    while (I < Text.size()) {
        const char C = Text[I];
        if (C != '\r' && C != '\n') {
            ++I;
            continue;
        }
        Lines.push_back(Text.substr(Start, I - Start));
        ++I;
        if (C == '\r' && I < Text.size() && Text[I] == '\n')
            ++I;
        Start = I;
    }
    if (Start < Text.size())
        Lines.push_back(Text.substr(Start));
    return Lines;
}

std::vector<std::string> SplitRuleItems(const std::string& Value) {
    std::vector<std::string> Items;
    ForEachRuleItem(Value, [&](const std::string& Item) { Items.push_back(Item); });
    return Items;
}

void ForEachRuleItem(std::string_view Value, const std::function<void(const std::string&)>& Visit) {
    const std::string_view Text = Value.substr(0, Value.find('\0'));
    std::size_t P = 0;
    const std::size_t End = Text.size();
    std::string Item;
    while (P < End && IsBlank(Text[P]))
        ++P;
    while (P < End) {
        Item.clear();
        if (Text[P] == '"') {
            // Quoted: a doubled quote is one quote; no closing quote runs on
            // to the end.
            ++P;
            while (P < End) {
                if (Text[P] == '"') {
                    if (P + 1 < End && Text[P + 1] == '"') {
                        Item += '"';
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                Item += Text[P++];
            }
        } else {
            const std::size_t Start = P;
            while (P<End&& static_cast<unsigned char>(Text[P])> 32 && Text[P] != ',')
                ++P;
            Item.assign(Text.substr(Start, P - Start));
        }
        Visit(Item);
        while (P < End && IsBlank(Text[P]))
            ++P;
        if (P < End && Text[P] == ',') {
            if (P + 1 == End) {
                Item.clear();
                Visit(Item);
            }
            ++P;
            while (P < End && IsBlank(Text[P]))
                ++P;
        }
    }
}
