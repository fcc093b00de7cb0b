// CSV read back as a spreadsheet reads it (RFC 4180): fields split at
// commas; a field that begins with a quote may hold commas, line ends and
// doubled quotes. Empty when the text is no whole CSV (a quote left open, a
// last row without its line end).
#pragma once

#include <optional>
#include <string>
#include <vector>

using TCsvRows = std::vector<std::vector<std::string>>;

inline std::optional<TCsvRows> CsvRows(const std::string& Text) {
    TCsvRows Rows;
    std::vector<std::string> Row;
    std::string Field;
    bool Quoted = false;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        if (Quoted) {
            if (C == '"' && I + 1 < Text.size() && Text[I + 1] == '"') {
                Field += '"';
                ++I;
            } else if (C == '"') {
                Quoted = false;
            } else {
                Field += C;
            }
        } else if (C == '"' && Field.empty()) {
            Quoted = true;
        } else if (C == ',') {
            Row.push_back(Field);
            Field.clear();
        } else if (C == '\n') {
            Row.push_back(Field);
            Field.clear();
            Rows.push_back(Row);
            Row.clear();
        } else {
            Field += C;
        }
    }
    if (Quoted || !Field.empty() || !Row.empty()) {
        return std::nullopt;
    }
    return Rows;
}
