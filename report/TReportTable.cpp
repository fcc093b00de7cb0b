/*
 * Cuts report text into lines and turns each JSON object into a numbered row and a count in the
 * totals. Read hands each finished line to AddLine, which parses it and passes the value to
 * AddRecord; a line refused on the way goes to AddBadLine, and reading continues. AddRecord also
 * takes records already in memory. ReadReportFile feeds the same path from a file and tells a read
 * error from the end of the data.
 */
#include "report/TReportTable.h"

#include "report/ReportFile.h"
#include "text/SystemErrorText.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

// A field's text: a string as it is, anything else (a hand-edited number)
// as JSON, nothing when missing.
std::string Field(const nlohmann::json& Record, const char* Name) {
    const auto Found = Record.find(Name);
    if (Found == Record.end() || Found->is_null()) {
        return {};
    }
    // With the replace handler, bytes that are not UTF-8 become U+FFFD; the default handler would
    // throw.
    return Found->is_string()
               ? Found->get<std::string>()
               : Found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Blank(std::string_view Text) {
    return Text.find_first_not_of(" \t\r") == std::string_view::npos;
}

} // namespace

void TReportTable::Read(std::istream& In) {
    Read([&In](char* Buffer, std::size_t Size) {
        In.read(Buffer, static_cast<std::streamsize>(Size));
        return static_cast<std::size_t>(In.gcount());
    });
}

void TReportTable::Read(const std::function<std::size_t(char*, std::size_t)>& ReadSome) {
    std::vector<char> Buffer(16 * 1024);
    std::string Line;
    bool TooLong = false;
    int Number = 0;
    const auto EndLine = [&] {
        ++Number;
        if (TooLong) {
            AddBadLine(Number, "строка длиннее 64 КиБ, не запись отчёта");
        } else {
            std::string_view Text = Line;
            // Stripped before the blank test, so a file holding only the mark gives no bad line.
            if (Number == 1 && Text.substr(0, 3) == "\xEF\xBB\xBF") {
                Text.remove_prefix(3);
            }
            AddLine(Text, Number);
        }
        Line.clear();
        TooLong = false;
    };
    bool Pending = false; // bytes of a line not yet ended
    for (std::size_t Got; (Got = ReadSome(Buffer.data(), Buffer.size())) > 0;) {
        std::string_view Chunk(Buffer.data(), Got);
        while (!Chunk.empty()) {
            const std::size_t End = Chunk.find('\n');
            const std::string_view Part = Chunk.substr(0, End);
            if (!TooLong) {
                // Exactly 65536 bytes still pass; 65000 held plus a part of 600 do not. The rest
                // of the line is then skipped up to its line end, and the swap frees the buffer,
                // which clear() would keep.
                if (Line.size() + Part.size() > MaxReportLineBytes) {
                    TooLong = true;
                    std::string().swap(Line);
                } else {
                    Line.append(Part);
                }
            }
            Pending = true;
            if (End == std::string_view::npos) {
                break;
            }
            EndLine();
            Pending = false;
            Chunk.remove_prefix(End + 1);
        }
    }
    // A last line without a line end still counts; text that ends with one adds no empty line.
    if (Pending) {
        EndLine();
    }
}

void TReportTable::AddBadLine(int LineNumber, const char* Why) {
    ++FBadLineCount;
    if (FBadLines.size() < MaxKeptBadLines) {
        FBadLines.push_back({LineNumber, Why});
    }
}

bool TReportTable::AddLine(std::string_view Text, int LineNumber) {
    if (Blank(Text)) {
        return true;
    }
    // The final false turns exceptions off: broken JSON comes back as a discarded value.
    nlohmann::json Record = nlohmann::json::parse(Text.begin(), Text.end(), nullptr, false);
    if (Record.is_discarded()) {
        AddBadLine(LineNumber, "не JSON");
        return false;
    }
    if (!AddRecord(Record, LineNumber)) {
        AddBadLine(LineNumber, "не запись отчёта");
        return false;
    }
    return true;
}

bool TReportTable::AddRecord(const nlohmann::json& Record, int LineNumber) {
    // A null "result" passes: it becomes an empty Result and counts as failed.
    if (!Record.is_object() || !Record.contains("result")) {
        return false;
    }
    TReportRow Row;
    Row.Number = FTotals.Records + 1;
    Row.Line = LineNumber;
    Row.Time = Field(Record, "time");
    Row.Port = Field(Record, "port");
    Row.Firmware = Field(Record, "firmware");
    Row.Loop = Field(Record, "loop");
    Row.Tamper = Field(Record, "tamper");
    Row.Result = Field(Record, "result");
    Row.Reason = Field(Record, "reason");
    Row.AskedLoop = Field(Record, "asked_loop");
    Row.AskedTamper = Field(Record, "asked_tamper");
    ++FTotals.Records;
    if (Row.Result == "ok") {
        ++FTotals.Set;
    } else if (Row.Result == "refused") {
        ++FTotals.Refused;
    } else {
        ++FTotals.Failed;
    }
    // The totals already include this row when the sink is called.
    if (FSink) {
        FSink(Row);
    } else {
        FRows.push_back(std::move(Row));
    }
    return true;
}

bool ReadReportFile(const std::string& Path, TReportTable& Table, std::string& Error) {
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(OpenReadFile(Path), &std::fclose);
    if (!File) {
        Error = errno == ENODEV ? "это не обычный файл" : SystemErrorText(errno);
        return false;
    }
    bool Failed = false;
    Table.Read([&](char* Buffer, std::size_t Size) {
        const std::size_t Got = std::fread(Buffer, 1, Size, File.get());
        // Bytes read before an error are still parsed, and their rows stay in Table although the
        // function returns false.
        if (Got == 0 && std::ferror(File.get())) {
            Failed = true;
            Error = SystemErrorText(errno);
        }
        return Got;
    });
    return !Failed;
}
