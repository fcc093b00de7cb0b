// The core's UTF-8 strings as the window's strings.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

inline QStringList QtStrings(const std::vector<std::string>& Texts) {
    QStringList Strings;
    for (const std::string& Text : Texts)
        Strings << QString::fromStdString(Text);
    return Strings;
}
