/*
 * Appends setup records to a report file, one JSON line each; Open has to succeed before Append
 * can write.
 */
#include "TSetupReport.h"

#include "JsonOutput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

nlohmann::ordered_json SetupRecordJson(const TSetupRecord& Record) {
    nlohmann::ordered_json Json = {
        {"time", Record.Time},     {"port", Record.Port}, {"firmware", Record.Firmware},
        {"result", Record.Result}, {"loop", Record.Loop}, {"tamper", Record.Tamper},
    };
    if (!Record.Reason.empty()) {
        Json["reason"] = Record.Reason;
    }
    return Json;
}

bool TSetupReport::Open(const std::string& Path, std::string& Error) {
    namespace fs = std::filesystem;
    // Going through std::u8string makes the path read as UTF-8 rather than in the platform's
    // narrow encoding.
    const fs::path File(std::u8string(Path.begin(), Path.end()));
    std::error_code Code;
    const fs::file_status Status = fs::status(File, Code);
    // A folder, a pipe or a device is no place for a report.
    if (fs::exists(Status) && !fs::is_regular_file(Status)) {
        Error = "это не обычный файл";
        return false;
    }
    // Cleared so that an older error is not reported as the reason this open failed.
    errno = 0;
    FFile.open(File, std::ios::binary | std::ios::app);
    if (!FFile.is_open()) {
        Error = errno != 0 ? std::strerror(errno) : "не открывается";
        return false;
    }
    return true;
}

bool TSetupReport::Append(const TSetupRecord& Record) {
    if (!FFile.is_open()) {
        return false;
    }
    FFile << JsonLine(SetupRecordJson(Record)) << '\n';
    // Pushes the line out now, so a write error shows in the stream state returned below.
    FFile.flush();
    return static_cast<bool>(FFile);
}
