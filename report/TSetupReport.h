// The record of what was set, one JSON object per line (JSON Lines) appended
// to a file, for the customer and for support. Each line goes to the disk as
// soon as it is written, so a pulled plug or a killed program loses nothing
// that was already reported; it goes in whole or not at all (a full disk
// leaves the file as it was), and never into another program's line.
#pragma once

#include "protocol/SetupDetector.h"
#include "protocol/TSetupRecord.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <string>

// The record as one JSON object; with the settings `Asked` for, as
// "asked_loop" and "asked_tamper" ("nc" or "no"; a setting left as it was is
// not named).
nlohmann::ordered_json SetupRecordJson(const TSetupRecord& Record, const TSetupRequest& Asked = {});

class TSetupReport {
public:
    TSetupReport() = default;
    ~TSetupReport();
    TSetupReport(const TSetupReport&) = delete;
    TSetupReport& operator=(const TSetupReport&) = delete;

    // Opens `Path` (UTF-8) for appending, creating it when missing. False,
    // with the reason in `Error`, when it cannot be opened.
    bool Open(const std::string& Path, std::string& Error);
    bool IsOpen() const { return FFile != nullptr; }
    // What the series asks of every detector, kept in each record.
    void SetRequest(const TSetupRequest& Asked) { FAsked = Asked; }
    // Appends the record as one line and has it written to the disk; false
    // when that failed, and then the file is as it was before, with the
    // reason in Error(). A report that is no longer the file at its path
    // (removed, renamed, another file put in its place since it was opened)
    // is not written to: nobody would find the record there.
    bool Append(const TSetupRecord& Record);
    // Why the last Append failed (Russian).
    const std::string& Error() const { return FError; }
    // Called while an append waits for another program's append to end,
    // every few milliseconds; false gives the record up (it is then not
    // written).
    void SetWaitHook(std::function<bool()> KeepWaiting) { FKeepWaiting = std::move(KeepWaiting); }

private:
    std::FILE* FFile = nullptr;
    std::string FPath;
    std::string FError;
    std::function<bool()> FKeepWaiting;
    TSetupRequest FAsked;
};
