// The shared parts of port descriptions, and the live system's backend.
#include "serial/PortDescription.h"
#include "serial/COMPortList.h"

#include <gtest/gtest.h>

namespace {

// Checks the helpers that turn raw device details into display text, mostly as tables of inputs
// and expected results. Device strings are cleaned, ids are cut out of Windows names, and the
// parts are joined into one line. The last test instead runs the listing and the description on
// the live system, so it checks only what holds on any machine.
TEST(PortDescriptionTest, textNamesProductMakerAndIdsOrTheDriver) {
    const struct {
        // The values run: name, text, driver, vendor id, product id, maker, product, serial
        // number. The serial "A1" does not appear in the text, and a maker the product name
        // already carries, in whatever case, is not repeated.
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
        // Counts bytes, not characters. In "ab " plus two 2-byte letters, a limit of 4 would split
        // the first letter, so it is dropped and the blank then at the end is trimmed, leaving
        // "ab".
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

TEST(PortDescriptionTest, windowsIdsGiveUsbNumbersAndSerials) {
    const struct {
        const char* HardwareId;
        const char* Vendor;
        const char* Product;
    } Ids[] = {
        {"USB\\VID_1A86&PID_7523&REV_0254", "1a86", "7523"},
        {"FTDIBUS\\COMPORT&VID_0403&PID_6001", "0403", "6001"},
        {"usb\\vid_2341&pid_0043", "2341", "0043"},
        {"ACPI\\PNP0501", "", ""},
        {"USB\\VID_12", "", ""},
        {"USB\\VID_XYZW&PID_0043", "", "0043"},
        {"", "", ""},
    };
    for (const auto& Id : Ids) {
        // The two ids are read independently: XYZW is not hexadecimal and gives nothing, yet the
        // product id after it is still found.
        EXPECT_EQ(HardwareIdNumber(Id.HardwareId, "VID_"), Id.Vendor) << Id.HardwareId;
        EXPECT_EQ(HardwareIdNumber(Id.HardwareId, "PID_"), Id.Product) << Id.HardwareId;
    }
    const struct {
        const char* InstanceId;
        const char* Serial;
    } Instances[] = {
        {"USB\\VID_0403&PID_6001\\A50285BI", "A50285BI"},
        {"USB\\VID_1A86&PID_7523\\5&2B2E3A1C&0&2", ""}, // made up by Windows
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", ""},
        {"USB\\VID_0403&PID_6001", ""},
        {"", ""},
    };
    for (const auto& Instance : Instances) {
        EXPECT_EQ(UsbSerialFromInstanceId(Instance.InstanceId), Instance.Serial)
            << Instance.InstanceId;
    }
}

// On the build's own system (under Wine for Windows): every listed port is
// described, in order, and unknown names are kept.
TEST(PortDescriptionTest, everyPortIsDescribedEvenWithoutDetails) {
    std::vector<std::string> Names;
    GetCOMPortList(Names);
    // Added last so that back() finds it below, and so that a machine without ports still has one
    // name to describe.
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
