/*
 * Turns JSON Lines into rows, totals and a list of bad lines. ReadReportFile opens the file and
 * Read numbers its lines; AddLine parses each one and AddRecord stores and counts it. Nothing here
 * empties the table, so a second Read adds to the first: row numbers go on, line numbers start
 * again at 1.
 */
#include "report/TReportTable.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// A field's text: a string as it is, anything else (a hand-edited number)
// as JSON, nothing when missing.
std::string Field(const nlohmann::json& Record, const char* Name) {
    const auto Found = Record.find(Name);
    if (Found == Record.end() || Found->is_null()) {
        return {};
    }
    // With the replace handler, dump puts a substitute for invalid UTF-8 instead of throwing.
    return Found->is_string()
               ? Found->get<std::string>()
               : Found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Blank(std::string_view Text) {
    return Text.find_first_not_of(" \t\r") == std::string_view::npos;
}

} // namespace

void TReportTable::Read(std::istream& In) {
    int Number = 0;
    for (std::string Line; std::getline(In, Line);) {
        ++Number;
        std::string_view Text = Line;
        if (Number == 1 && Text.substr(0, 3) == "\xEF\xBB\xBF") {
            Text.remove_prefix(3);
        }
        AddLine(Text, Number);
    }
}

bool TReportTable::AddLine(std::string_view Text, int LineNumber) {
    if (Blank(Text)) {
        return true;
    }
    // The last argument turns exceptions off: bad JSON comes back as a discarded value.
    nlohmann::json Record = nlohmann::json::parse(Text.begin(), Text.end(), nullptr, false);
    if (Record.is_discarded()) {
        FBadLines.push_back({LineNumber, "не JSON"});
        return false;
    }
    if (!AddRecord(Record, LineNumber)) {
        FBadLines.push_back({LineNumber, "не запись отчёта"});
        return false;
    }
    return true;
}

bool TReportTable::AddRecord(const nlohmann::json& Record, int LineNumber) {
    // A null result still counts as present; its text is then empty and it is totalled as failed.
    if (!Record.is_object() || !Record.contains("result")) {
        return false;
    }
    TReportRow Row;
    Row.Number = static_cast<int>(FRows.size()) + 1;
    Row.Line = LineNumber;
    Row.Time = Field(Record, "time");
    Row.Port = Field(Record, "port");
    Row.Firmware = Field(Record, "firmware");
    Row.Loop = Field(Record, "loop");
    Row.Tamper = Field(Record, "tamper");
    Row.Result = Field(Record, "result");
    Row.Reason = Field(Record, "reason");
    ++FTotals.Records;
    if (Row.Result == "ok") {
        ++FTotals.Set;
    } else if (Row.Result == "refused") {
        ++FTotals.Refused;
    } else {
        ++FTotals.Failed;
    }
    FRows.push_back(std::move(Row));
    return true;
}

bool ReadReportFile(const std::string& Path, TReportTable& Table, std::string& Error) {
    namespace fs = std::filesystem;
    const fs::path File(std::u8string(Path.begin(), Path.end()));
    std::error_code Code;
    // Checked first because some systems let a folder be opened as a stream.
    if (fs::is_directory(File, Code)) {
        Error = "это папка";
        return false;
    }
    // Cleared so that an older error is not reported as this one's reason.
    errno = 0;
    std::ifstream In(File, std::ios::binary);
    if (!In) {
        Error = errno != 0 ? std::strerror(errno) : "не открывается";
        return false;
    }
    Table.Read(In);
    // Reaching the end does not set badbit, a read error does; rows read before it stay in the
    // table.
    if (In.bad()) {
        Error = "не читается";
        return false;
    }
    return true;
}
