// Firmware rules: loading the rules text and answering from its two lists.
#include "FilterUnit.h"

#include "EConvertError.h"
#include "ExecutablePath.h"
#include "StrToInt.h"
#include "TextCodec.h"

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

THeader HeaderOf(const std::string& Line) {
    std::size_t Begin = 0;
    std::size_t End = Line.size();
    while (Begin < End && static_cast<unsigned char>(Line[Begin]) <= 32)
        ++Begin;
    while (End > Begin && static_cast<unsigned char>(Line[End - 1]) <= 32)
        --End;
    std::string Word = Line.substr(Begin, End - Begin);
    // Only ASCII letters occur in the headers; no other letter upper-cases
    // to one of them.
    for (char& C : Word) {
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    }
    if (Word == "[LOOP]")
        return THeader::Loop;
    if (Word == "[TAMPER]")
        return THeader::Tamper;
    return THeader::None;
}

// The first `Limit` characters of UTF-8 text (a character is a lead byte
// with its continuation bytes).
std::string TakeCharacters(const std::string& Text, std::size_t Limit) {
    std::size_t Count = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80) {
            if (Count == Limit)
                return Text.substr(0, I);
            ++Count;
        }
    }
    return Text;
}

// Adds the entries of one rule line to `List`.
void AddRuleLine(const std::string& Line, TFilterList& List) {
    const auto Equals = Line.find('=');
    if (Equals == std::string::npos)
        return;
    const std::string Name = Line.substr(0, Equals);
    for (const std::string& Item : SplitRuleItems(Line.substr(Equals + 1))) {
        const auto Dots = Item.find("..");
        if (Dots == std::string::npos) {
            const std::int32_t Number = StrToInt(Item);
            List.Add(Name, Number, Number);
        } else {
            const std::int32_t First = StrToInt(Item.substr(0, Dots));
            const std::int32_t Last =
                StrToInt(TakeCharacters(Item.substr(Dots + 2), RangeLastLimit));
            List.Add(Name, First, Last);
        }
    }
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

// The bytes of the rules file, or nothing when it does not exist and is not
// required.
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
    if (fs::is_directory(Status))
        RaiseFileError(Path, ReasonOf(std::make_error_code(std::errc::is_a_directory)));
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
    // istream::read turns a failing read into badbit, which is checked.
    std::string Bytes;
    char Chunk[65536];
    while (Stream.read(Chunk, sizeof Chunk) || Stream.gcount() > 0) {
        Bytes.append(Chunk, static_cast<std::size_t>(Stream.gcount()));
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
    FByName.clear();
}

void TFilterList::Add(const std::string& Name, std::int32_t First, std::int32_t Last) {
    if (Last < First)
        return;
    FByName[Name].push_back(FRanges.size());
    FRanges.push_back({Name, First, Last});
}

bool TFilterList::Contains(const std::string& Firmware) const {
    const auto Dot = Firmware.rfind('.');
    if (Dot == std::string::npos)
        return false;
    const auto Found = FByName.find(Firmware.substr(0, Dot));
    if (Found == FByName.end())
        return false;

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

    for (const std::size_t Index : Found->second) {
        const TFilterRange& Range = FRanges[Index];
        if (Range.First <= Number && Number <= Range.Last)
            return true;
    }
    return false;
}

std::uint64_t TFilterList::Count() const {
    std::uint64_t Total = 0;
    for (const TFilterRange& Range : FRanges)
        Total +=
            static_cast<std::uint64_t>(static_cast<std::int64_t>(Range.Last) - Range.First + 1);
    return Total;
}

void TFilterList::ForEach(const std::function<bool(const std::string&)>& Visit) const {
    for (const TFilterRange& Range : FRanges) {
        for (std::int64_t N = Range.First; N <= Range.Last; ++N) {
            if (!Visit(FormatFirmwareEntry(Range.Name, static_cast<std::int32_t>(N))))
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

std::string TFilter::RulesPath() const {
    if (!FRulesPath.empty())
        return FRulesPath;
    const std::string Folder = ExecutableDirectory();
    if (Folder.empty())
        return {};
    return Utf8FromPath(PathFromUtf8(Folder) / "settings.ini");
}

void TFilter::LoadFilter() {
    const std::string Path = RulesPath();
    std::optional<std::string> Bytes;
    if (!Path.empty())
        Bytes = ReadRulesFile(Path, FRulesRequired);
    // Read first, then replace: a failed read keeps the old text.
    // The built-in text is code page 1251 on every system; a file is decoded
    // by its byte-order mark, else in the system's ANSI code page.
    FFilter = SplitLines(Bytes ? DecodeTextFile(*Bytes) : Cp1251ToUtf8(BuiltInRulesBytes()));
}

void TFilter::ParseFilter() {
    FFilterLoop.Clear();
    FFilterTamper.Clear();

    std::optional<std::size_t> LoopHeader;
    std::optional<std::size_t> TamperHeader;
    std::vector<bool> IsHeader(FFilter.size(), false);
    for (std::size_t I = 0; I < FFilter.size(); ++I) {
        const THeader Header = HeaderOf(FFilter[I]);
        if (Header == THeader::Loop)
            LoopHeader = I;
        else if (Header == THeader::Tamper)
            TamperHeader = I;
        IsHeader[I] = Header != THeader::None;
    }
    if (!LoopHeader || !TamperHeader)
        return;

    // Built aside and moved in whole, so an error leaves both lists empty.
    TFilterList Loop;
    TFilterList Tamper;
    auto ReadSection = [&](std::size_t Header, TFilterList& List) {
        for (std::size_t I = Header + 1; I < FFilter.size() && !IsHeader[I]; ++I)
            AddRuleLine(FFilter[I], List);
    };
    if (*LoopHeader < *TamperHeader) {
        ReadSection(*LoopHeader, Loop);
        ReadSection(*TamperHeader, Tamper);
    } else {
        ReadSection(*TamperHeader, Tamper);
        ReadSection(*LoopHeader, Loop);
    }
    FFilterLoop = std::move(Loop);
    FFilterTamper = std::move(Tamper);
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
    const std::string_view Text = std::string_view(Value).substr(0, Value.find('\0'));
    std::vector<std::string> Items;
    std::size_t P = 0;
    const std::size_t End = Text.size();
    while (P < End && IsBlank(Text[P]))
        ++P;
    while (P < End) {
        std::string Item;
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
        Items.push_back(std::move(Item));
        while (P < End && IsBlank(Text[P]))
            ++P;
        if (P < End && Text[P] == ',') {
            if (P + 1 == End)
                Items.emplace_back();
            ++P;
            while (P < End && IsBlank(Text[P]))
                ++P;
        }
    }
    return Items;
}

namespace {
// Created before main, freed after it returns.
TFilter GFilter;
} // namespace

TFilter& Filter = GFilter;

void UpdateFilter() {
    Filter.UpdateFilter();
}

bool CheckLoop(const std::string& Firmware) {
    return Filter.CheckLoop(Firmware);
}

bool CheckTamper(const std::string& Firmware) {
    return Filter.CheckTamper(Firmware);
}
