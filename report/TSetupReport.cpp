#include "report/TSetupReport.h"

#include "report/JsonLine.h"
#include "report/ReportFile.h"
#include "report/SetupRecordText.h"
#include "text/SystemErrorText.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

const char* AskedText(TContactMode Mode) {
    return Mode == TContactMode::NormallyClosed ? "nc" : "no";
}

} // namespace

nlohmann::ordered_json SetupRecordJson(const TSetupRecord& Record, const TSetupRequest& Asked) {
    nlohmann::ordered_json Json = {
        {"time", Record.Time},
        {"port", Record.Port},
        {"firmware", Record.Firmware},
        {"result", SetupResultText(Record.Result)},
        {"loop", RecordedModeText(Record.Loop)},
        {"tamper", RecordedModeText(Record.Tamper)},
    };
    if (!Record.Reason.empty()) {
        Json["reason"] = Record.Reason;
    }
    if (Asked.Loop) {
        Json["asked_loop"] = AskedText(*Asked.Loop);
    }
    if (Asked.Tamper) {
        Json["asked_tamper"] = AskedText(*Asked.Tamper);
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
        FFile = nullptr;
    }
    // A last line without its line end (cut short by a power failure, or
    // saved so by an editor) is ended by each append, under its lock.
    errno = 0;
    FFile = OpenAppendFile(Path);
    if (FFile == nullptr) {
        Error = SystemErrorText(errno);
        return false;
    }
    FPath = Path;
    return true;
}

TSetupReport::~TSetupReport() {
    if (FFile != nullptr) {
        std::fclose(FFile);
    }
}

bool TSetupReport::Append(const TSetupRecord& Record) {
    if (FFile == nullptr) {
        FError = "файл отчёта не открыт";
        return false;
    }
    const char* const Gone =
        "файл отчёта удалён, переименован или заменён другим файлом, пока шла серия";
    if (!IsFileAtPath(FFile, FPath)) {
        FError = Gone;
        return false;
    }
    if (!AppendToFile(FFile, JsonLine(SetupRecordJson(Record, FAsked)) + "\n", FKeepWaiting)) {
        FError = errno == EWOULDBLOCK ? "файл отчёта занят: другая программа не закончила запись"
                 : errno == EINTR     ? "запись прервана"
                                      : SystemErrorText(errno);
        return false;
    }
    // Gone while the record went in: it is in a file nobody can see.
    if (!IsFileAtPath(FFile, FPath)) {
        FError = Gone;
        return false;
    }
    return true;
}
