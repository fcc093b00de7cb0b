// The window's command line as its windows read it.
#include "app/WindowArguments.h"
#include "protocol/AdminWord.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

using Strings = std::vector<std::string>;

// An option's value comes after it or after "=", alike; what the window does
// not know (Qt's options, stray words) is left alone; the administrator
// word switches the mode on wherever it stands, a value included.
TEST(WindowArguments, eachOptionTakesItsValueApartOrJoined) {
    const QString Word = QString::fromStdString(AdminWord());
    const std::string WordPort = "/dev/" + AdminWord();
    const struct {
        QStringList Arguments;
        Strings Ports;
        const char* Rules; // nullptr: none
        bool Admin;
        bool Series;
    } Cases[] = {
        {{"--port", "/dev/ttyUSB1"}, {"/dev/ttyUSB1"}, nullptr, false, false},
        {{"--port=/dev/ttyUSB1", "--port", "COM3"},
         {"/dev/ttyUSB1", "COM3"},
         nullptr,
         false,
         false},
        {{"--rules", "site.ini", "--series"}, {}, "site.ini", false, true},
        {{"--rules=/etc/x.ini", "-platform", "offscreen", "extra"}, {}, "/etc/x.ini", false, false},
        {{"--port", "/dev/" + Word}, {WordPort}, nullptr, true, false},
        {{Word.toUpper(), "--port", "--series"}, {"--series"}, nullptr, true, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Arguments.join(' ').toStdString());
        const TWindowArguments Read = ReadWindowArguments(
            QStringList{QStringLiteral("/usr/bin/detector-setup")} + C.Arguments);
        EXPECT_EQ(Read.Ports, C.Ports);
        EXPECT_EQ(Read.RulesFile.has_value(), C.Rules != nullptr);
        if (C.Rules && Read.RulesFile) {
            EXPECT_EQ(*Read.RulesFile, C.Rules);
        }
        EXPECT_EQ(Read.Admin, C.Admin);
        EXPECT_EQ(Read.Series, C.Series);
        EXPECT_FALSE(Read.Help);
        EXPECT_TRUE(Read.Error.isEmpty()) << Read.Error.toStdString();
    }
    // The program's own path holds no option, whatever its folder is called.
    EXPECT_FALSE(ReadWindowArguments({"/opt/" + Word + "/detector-setup"}).Admin);
}

TEST(WindowArguments, helpVersionAndAMissingValueAreSeen) {
    const struct {
        QStringList Arguments;
        bool Help;
        bool Version;
        const char* Error; // part of it; "" for none
    } Cases[] = {
        {{"--help"}, true, false, ""},
        {{"-h", "--series"}, true, false, ""},
        {{"/?"}, true, false, ""},
        {{"--version"}, false, true, ""},
        {{"--port"}, false, false, "--port"},
        {{"--rules="}, false, false, "--rules"},
        {{"--port=", "--rules", "x"}, false, false, "--port"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Arguments.join(' ').toStdString());
        const TWindowArguments Read =
            ReadWindowArguments(QStringList{QStringLiteral("detector-setup")} + C.Arguments);
        EXPECT_EQ(Read.Help, C.Help);
        EXPECT_EQ(Read.Version, C.Version);
        if (*C.Error == '\0')
            EXPECT_TRUE(Read.Error.isEmpty()) << Read.Error.toStdString();
        else
            EXPECT_TRUE(Read.Error.contains(QString::fromUtf8(C.Error)))
                << Read.Error.toStdString();
    }
    for (const QString& Help : {WindowHelpText(), WindowVersionText()})
        EXPECT_TRUE(Help.startsWith(QStringLiteral("detector-setup " DS_VERSION "\n")));
}

} // namespace
