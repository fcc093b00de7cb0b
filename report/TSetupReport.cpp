#include "report/TSetupReport.h"

#include "report/JsonLine.h"
#include "report/ReportFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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
    const fs::path File(std::u8string(Path.begin(), Path.end()));
    std::error_code Code;
    const fs::file_status Status = fs::status(File, Code);
    // A folder, a pipe or a device is no place for a report.
    if (fs::exists(Status) && !fs::is_regular_file(Status)) {
        Error = "это не обычный файл";
        return false;
    }
    if (FFile != nullptr) {
        std::fclose(FFile);
    }
    errno = 0;
    FFile = OpenAppendFile(Path);
    if (FFile == nullptr) {
        Error = errno != 0 ? std::strerror(errno) : "не открывается";
        return false;
    }
    // A last line without its line end (cut short by a power failure, or
    // saved so by an editor) would run into the first new record and spoil
    // both: it is ended first. The last byte is read under the append lock:
    // read while another program's record is going in, it would be a byte
    // in the middle of that record, and the line end added after it a
    // blank line.
    const auto Unended = [&File] {
        std::error_code SizeCode;
        if (fs::file_size(File, SizeCode) == 0 || SizeCode) {
            return false;
        }
        std::ifstream Last(File, std::ios::binary | std::ios::ate);
        Last.seekg(-1, std::ios::end);
        char Byte = '\n';
        return Last.get(Byte) && Byte != '\n';
    };
    if (!AppendToFile(FFile, "\n", Unended)) {
        Error = "не записывается";
        std::fclose(FFile);
        FFile = nullptr;
        return false;
    }
    return true;
}

TSetupReport::~TSetupReport() {
    if (FFile != nullptr) {
        std::fclose(FFile);
    }
}

bool TSetupReport::Append(const TSetupRecord& Record) {
    if (FFile == nullptr) {
        return false;
    }
    return AppendToFile(FFile, JsonLine(SetupRecordJson(Record)) + "\n");
}
