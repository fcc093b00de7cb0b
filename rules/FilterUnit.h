// Firmware rules: which firmware strings allow the external loop and the
// tamper to be set up. The rules text comes from "settings.ini" beside the
// running executable, else from the site's rules file (on Linux
// /etc/detector-setup/settings.ini), else from the copy built into the
// program. Each program loads a TFilter of its own and hands it to what
// needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Largest rules file read, in bytes. A real "settings.ini" holds a few
// kilobytes; a larger file is refused with a file error, decided while
// reading, so that a file that keeps growing is refused too.
inline constexpr std::size_t RulesFileLimit = std::size_t{4} << 20;

// One rule item: the entries Name + "." + "%.3d" of every number from First
// to Last. Ranges are kept as ranges; membership is checked arithmetically.
struct TFilterRange {
    std::string Name;
    std::int32_t First;
    std::int32_t Last;
};

// An ordered list of entries stored as ranges. Answers exactly what the
// expanded list would: same entries, same order, duplicates harmless. A
// range costs 12 bytes, and the names of a line's items are kept once.
class TFilterList {
public:
    void Clear();
    // Appends the entries of First..Last; nothing when Last < First.
    void Add(std::string_view Name, std::int32_t First, std::int32_t Last);
    // True when the expanded list holds `Firmware` exactly: its name is the
    // text before its last dot (numbers hold no dot), and the rest must be
    // a number written the way "%.3d" writes it.
    bool Contains(const std::string& Firmware) const;
    bool Empty() const { return FRanges.empty(); }
    // Number of entries the expanded list holds.
    std::uint64_t Count() const;
    // The ranges in list order (a copy).
    std::vector<TFilterRange> Ranges() const;
    // Calls `Visit` for every entry in list order; stops when it returns false.
    void ForEach(const std::function<bool(const std::string&)>& Visit) const;

private:
    struct TSpan {
        std::uint32_t Name; // index into FNames
        std::int32_t First;
        std::int32_t Last;
    };
    struct TName {
        std::uint32_t Offset; // into FNamePool
        std::uint32_t Size;
    };
    std::string_view NameOf(std::uint32_t Index) const;

    // Deques: a long list grows in blocks, never by copying itself whole.
    std::deque<TSpan> FRanges;
    std::deque<TName> FNames;
    std::string FNamePool;
};

// "%s.%.3d" of a name and a number (X and -5 give X.-005).
std::string FormatFirmwareEntry(const std::string& Name, std::int32_t Number);

class TFilter {
public:
    TFilter();
    ~TFilter();
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    // LoadFilter, then ParseFilter. Raises EConvertError on a bad number and
    // EFileError when "settings.ini" exists but cannot be read, or when a
    // required file set with SetRulesPath is missing.
    void UpdateFilter();
    // Fills the rules text from RulesPath: the file set with SetRulesPath,
    // else the first of DefaultRulesFiles that is there, else the built-in
    // text. A folder of that name is no file: the next place is looked at,
    // unless the file was required. A file that exists but cannot be read (no regular file, no
    // permission, a read error, larger than RulesFileLimit) raises EFileError
    // and leaves the rules text and both lists as they were.
    void LoadFilter();
    // Rebuilds both lists from the rules text. A conversion error stops the
    // parse at the bad item and propagates; the entries of the text before
    // that item stay in their lists, nothing after it is read.
    //
    // Sections are found by their headers: the loop rules are the lines after
    // the last "[LOOP]" header up to the next header line of either kind (or
    // the end), the tamper rules likewise after the last "[TAMPER]" header.
    // Earlier sections under a repeated header are dropped, so only the last
    // of each counts, and the two sections may come in either order. Without
    // both headers both lists stay empty. Lines outside the two sections
    // (comments before "[LOOP]") are ignored. The sections are read in the
    // order they appear, so an error names the first bad item of the text.
    void ParseFilter();

    bool CheckLoop(const std::string& Firmware) const;
    bool CheckTamper(const std::string& Firmware) const;

    // The rules text, one item per line (UTF-8), as a copy.
    std::vector<std::string> Lines() const;
    std::size_t LineCount() const { return FLineStarts.size(); }
    std::string_view Line(std::size_t Index) const;
    void SetLines(const std::vector<std::string>& Lines);
    const TFilterList& LoopList() const { return FFilterLoop; }
    const TFilterList& TamperList() const { return FFilterTamper; }

    // Reads the rules from `Path` (UTF-8) instead of "settings.ini" beside the
    // executable; an empty path restores the default. When `Required` (the
    // default, as for a file named on the command line) a missing file raises
    // EFileError; otherwise a missing file falls back to the built-in text,
    // as the default "settings.ini" does.
    void SetRulesPath(const std::string& Path, bool Required = true) {
        FRulesPath = Path;
        FRulesRequired = Required && !Path.empty();
    }
    // The file LoadFilter reads: the one set with SetRulesPath, else the
    // first of DefaultRulesFiles that is there (ChooseRulesFile); empty when
    // there is no place to look, in which case the built-in text is used.
    std::string RulesPath() const;

private:
    // Splits `Text` into the lines of the rules text, taking it over.
    void SetText(std::string Text);

    TFilterList FFilterLoop;
    TFilterList FFilterTamper;
    // The rules text: every line followed by LF in one string, and where
    // each line starts (4 bytes a line, however short the lines are).
    std::string FFilter;
    std::vector<std::uint32_t> FLineStarts;
    std::string FRulesPath;
    bool FRulesRequired = false;
};

// Raised when the rules file exists but cannot be read, or a required one is
// missing. The message is for the user.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const std::string& message) : std::runtime_error(message) {}
};

// Where the rules are looked for when no file is named, in order:
// "settings.ini" beside the running executable, then the site's rules file
// (SiteRules.h: /etc/detector-setup/settings.ini on Linux, none on Windows).
std::vector<std::string> DefaultRulesFiles();
// DefaultRulesFiles for people: the files one a line, as a help shows them.
std::string DefaultRulesFilesText();
// The first of `Files` that is there as a file (a missing one, or a folder
// of that name, is passed over; one that cannot be looked at is not); else
// the first of them, which LoadFilter then finds missing; empty for none.
std::string ChooseRulesFile(const std::vector<std::string>& Files);

// Splits a text into lines at CR, LF or CR LF; a break at the very end adds
// no empty line.
std::vector<std::string> SplitLines(const std::string& Text);

// Splits a rule's value (the text after its "=") into items at commas, as
// delimited text with the delimiter "," and the quote character '"' that is
// not strict: characters 1 to 32 are skipped before and after each item and
// also end an unquoted item; a quoted item loses its quotes, a doubled quote
// inside stands for one, and without a closing quote it runs to the end. An
// empty item comes from a comma at the start, from two commas with only
// blanks between, and from a comma that is the very last character. A NUL
// character ends the value.
std::vector<std::string> SplitRuleItems(const std::string& Value);
// The same, one item at a time, without holding them all.
void ForEachRuleItem(std::string_view Value, const std::function<void(const std::string&)>& Visit);

// The built-in rules text, as stored (code page 1251 bytes).
std::string BuiltInRulesBytes();
