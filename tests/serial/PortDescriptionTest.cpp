// The shared parts of port descriptions, and the live system's backend.
#include "PortDescription.h"
#include "COMUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(PortDescriptionTest, textNamesProductMakerAndIdsOrTheDriver) {
    const struct {
        TPortDescription Details;
        std::string Text;
    } Cases[] = {
        {{"", "", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART", "A1"},
         "FTDI FT232R USB UART (0403:6001)"},
        {{"", "", "pl2303", "067b", "2303", "Prolific", "PROLIFIC USB-Serial", ""},
         "PROLIFIC USB-Serial (067b:2303)"},
        {{"", "", "cdc_acm", "2341", "0043", "Arduino", "", ""}, "Arduino (2341:0043)"},
        {{"", "", "cdc_acm", "2341", "0043", "", "", ""}, "USB 2341:0043"},
        {{"", "", "serial", "", "", "", "", ""}, "serial"},
        {{"", "", "", "", "", "", "", ""}, ""},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(PortDescriptionText(Case.Details), Case.Text);
    }
}

TEST(PortDescriptionTest, deviceTextIsCleanedToOneLine) {
    const struct {
        std::string In;
        std::size_t Limit;
        std::string Out;
    } Cases[] = {
        {"  CH340\r\n", 128, "CH340"},
        {"a\tb\x01"
         "c\x7f",
         128, "a b c"},
        {"\xff", 128, "\xEF\xBF\xBD"},
        {"\x01\x02 ", 128, ""},
        {"abcdef", 3, "abc"},
        {"ab \xD0\x96\xD0\x96", 4, "ab"}, // never cuts a character in two
        {"\xD0\x96\xD0\x96", 3, "\xD0\x96"},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(CleanDeviceText(Case.In, Case.Limit), Case.Out) << Case.In;
    }
}

// On the build's own system (under Wine for Windows): every listed port is
// described, in order, and unknown names are kept.
TEST(PortDescriptionTest, everyPortIsDescribedEvenWithoutDetails) {
    std::vector<std::string> Names;
    GetCOMPortList(Names);
    Names.push_back("NO-SUCH-PORT");
    const std::vector<TPortDescription> Descriptions = DescribeCOMPorts(Names);
    ASSERT_EQ(Descriptions.size(), Names.size());
    for (std::size_t I = 0; I < Names.size(); ++I) {
        EXPECT_EQ(Descriptions[I].Name, Names[I]);
        EXPECT_EQ(Descriptions[I].Text.find('\n'), std::string::npos);
    }
    EXPECT_EQ(Descriptions.back().Text, "");
    EXPECT_EQ(DescribeCOMPort("NO-SUCH-PORT").Name, "NO-SUCH-PORT");
}

} // namespace
