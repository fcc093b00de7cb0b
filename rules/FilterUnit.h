// Firmware rules: which firmware strings allow the external loop and the
// tamper to be set up. The rules text comes from "settings.ini" beside the
// running executable, else from the copy built into the program. The unit
// owns one instance, the global `Filter`.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

// One rule item: the entries Name + "." + "%.3d" of every number from First
// to Last. Ranges are kept as ranges; membership is checked arithmetically.
struct TFilterRange {
    std::string Name;
    std::int32_t First;
    std::int32_t Last;
};

// An ordered list of entries stored as ranges. Answers exactly what the
// expanded list would: same entries, same order, duplicates harmless.
class TFilterList {
public:
    void Clear();
    void Add(const std::string& Name, std::int32_t First, std::int32_t Last);
    bool Contains(const std::string& Firmware) const;
    bool Empty() const { return FRanges.empty(); }
    // Number of entries the expanded list holds.
    std::uint64_t Count() const;
    const std::vector<TFilterRange>& Ranges() const { return FRanges; }
    // Calls `Visit` for every entry in list order; stops when it returns false.
    void ForEach(const std::function<bool(const std::string&)>& Visit) const;

private:
    std::vector<TFilterRange> FRanges;
    std::unordered_map<std::string, std::vector<std::size_t>> FByName;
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
    // EFileError when "settings.ini" exists but cannot be read.
    void UpdateFilter();
    // Fills the rules text from "settings.ini" beside the executable (or the
    // file set with SetRulesPath), else from the built-in text.
    void LoadFilter();
    // Rebuilds both lists from the rules text. On a conversion error both
    // lists are left empty and the error propagates.
    void ParseFilter();

    bool CheckLoop(const std::string& Firmware) const;
    bool CheckTamper(const std::string& Firmware) const;

    // The rules text, one item per line (UTF-8).
    const std::vector<std::string>& Lines() const { return FFilter; }
    void SetLines(std::vector<std::string> Lines) { FFilter = std::move(Lines); }
    const TFilterList& LoopList() const { return FFilterLoop; }
    const TFilterList& TamperList() const { return FFilterTamper; }

    // Reads the rules from `Path` instead of "settings.ini" beside the
    // executable; an empty path restores the default.
    void SetRulesPath(const std::string& Path) { FRulesPath = Path; }
    std::string RulesPath() const;

private:
    TFilterList FFilterLoop;
    TFilterList FFilterTamper;
    std::vector<std::string> FFilter;
    std::string FRulesPath;
};

// Raised when the rules file exists but cannot be read.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const std::string& message) : std::runtime_error(message) {}
};

// Splits a text into lines at CR, LF or CR LF; a break at the very end adds
// no empty line.
std::vector<std::string> SplitLines(const std::string& Text);

// The built-in rules text, as stored (code page 1251 bytes).
std::string BuiltInRulesBytes();

// The global instance, alive for the whole process.
extern TFilter& Filter;

// Free functions on the global `Filter`.
void UpdateFilter();
bool CheckLoop(const std::string& Firmware);
bool CheckTamper(const std::string& Firmware);
