// A PDF's text as pdftotext reads it, page by page, each line with its
// spaces made single: what the tests of the series' PDF compare.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

inline std::vector<QStringList> PdfPages(const QString& PdfToText, const QString& Path) {
    QProcess Reader;
    Reader.start(PdfToText, {QStringLiteral("-layout"), Path, QStringLiteral("-")});
    EXPECT_TRUE(Reader.waitForFinished(20000));
    QStringList Pages = QString::fromUtf8(Reader.readAllStandardOutput()).split('\f');
    if (!Pages.isEmpty() && Pages.back().trimmed().isEmpty())
        Pages.removeLast();
    std::vector<QStringList> Result;
    for (const QString& Page : Pages) {
        QStringList Lines = Page.split('\n');
        for (QString& Line : Lines)
            Line = Line.simplified();
        Result.push_back(Lines);
    }
    return Result;
}
