// Port descriptions over a made-up sysfs tree shaped like the real one.
#include "serial/posix/SysfsPortDescription.h"
#include "tests/support/TFakeSysfs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Builds a small sysfs tree for each test and asks for the description of a port in it, so results
// do not depend on the machine's hardware. The fixture's helpers place a tty below its device,
// link drivers and write USB attributes; Describe then passes the tree's root to the function
// under test. The cases cover where the driver and USB details are found, which names count as a
// device, and what is left when nothing can be read.
const std::string UsbHub = "pci0000:00/0000:00:14.0/usb1";

class SysfsPortDescriptionTest : public ::testing::Test {
protected:
    // A USB adapter at `Device` (1-2 and so on) whose interface 1-2:1.0
    // carries the tty, as usb-serial drivers (`Serial` true) or cdc_acm
    // register it.
    void AddUsbTty(const std::string& Name, const std::string& Device, bool Serial,
                   const std::string& Driver) {
        // For device 1-2 this gives pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0, one level below the
        // folder that SetUsb fills. The ids must therefore be looked for above the tty's device.
        const std::string Interface = UsbHub + "/" + Device + "/" + Device + ":1.0";
        // A usb-serial port has a device of its own below the interface, such as 1-2:1.0/ttyUSB0;
        // a cdc_acm tty hangs on the interface directly.
        const std::string TtyDevice = Serial ? Interface + "/" + Name : Interface;
        Sysfs.AddTty(Name, TtyDevice, TtyDevice, Driver);
        if (Serial) {
            // Puts a second driver one level above the port's own. The description has to name the
            // nearer one, such as ch341-uart, and not this.
            Sysfs.SetDriver(Interface, "bus/usb/drivers/usbserial-interface");
        }
    }

    void SetUsb(const std::string& Device, const std::string& Vendor, const std::string& Product,
                const std::string& Maker, const std::string& Name, const std::string& Serial) {
        const std::string Path = UsbHub + "/" + Device;
        const std::pair<const char*, const std::string*> Attributes[] = {
            {"idVendor", &Vendor}, {"idProduct", &Product}, {"manufacturer", &Maker},
            {"product", &Name},    {"serial", &Serial},
        };
        for (const auto& [File, Value] : Attributes) {
            // An empty value writes no file at all, as for a device that does not report that
            // string.
            if (!Value->empty()) {
                // Attributes end in a line feed, which must not show up in the description.
                Sysfs.SetAttribute(Path, File, *Value + "\n");
            }
        }
    }

    TPortDescription Describe(const std::string& Name) {
        return DescribeSysfsCOMPort(Name, Sysfs.Root().string());
    }

    TFakeSysfs Sysfs;
};

TEST_F(SysfsPortDescriptionTest, usbAdaptersGiveDriverIdsAndStrings) {
    AddUsbTty("ttyUSB0", "1-2", true, "bus/usb-serial/drivers/ch341-uart");
    SetUsb("1-2", "1a86", "7523", "", "USB Serial", "");
    AddUsbTty("ttyUSB1", "1-4", true, "bus/usb-serial/drivers/ftdi_sio");
    SetUsb("1-4", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI");
    AddUsbTty("ttyUSB2", "1-5", true, "bus/usb-serial/drivers/pl2303");
    SetUsb("1-5", "067b", "2303", "Prolific Technology Inc.",
           "Prolific Technology Inc. USB-Serial Controller", "");
    AddUsbTty("ttyACM0", "1-3", false, "bus/usb/drivers/cdc_acm");
    SetUsb("1-3", "2341", "0043", "", "", "");

    // The names come as a full path inside the tree, a bare name and a /dev path. Each finds the
    // same kind of entry, and D.Name gives back the spelling that was asked for.
    const struct {
        std::string Name, Text, Driver, Vendor, Product, Maker, ProductName, Serial;
    } Cases[] = {
        {Sysfs.Dev("ttyUSB0"), "USB Serial (1a86:7523)", "ch341-uart", "1a86", "7523", "",
         "USB Serial", ""},
        {"ttyUSB1", "FTDI FT232R USB UART (0403:6001)", "ftdi_sio", "0403", "6001", "FTDI",
         "FT232R USB UART", "A50285BI"},
        {"/dev/ttyUSB2", "Prolific Technology Inc. USB-Serial Controller (067b:2303)", "pl2303",
         "067b", "2303", "Prolific Technology Inc.",
         "Prolific Technology Inc. USB-Serial Controller", ""},
        {"/dev/ttyACM0", "USB 2341:0043", "cdc_acm", "2341", "0043", "", "", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TPortDescription D = Describe(Case.Name);
        EXPECT_EQ(D.Name, Case.Name);
        EXPECT_EQ(D.Text, Case.Text);
        EXPECT_EQ(D.Driver, Case.Driver);
        EXPECT_EQ(D.VendorId, Case.Vendor);
        EXPECT_EQ(D.ProductId, Case.Product);
        EXPECT_EQ(D.Manufacturer, Case.Maker);
        EXPECT_EQ(D.Product, Case.ProductName);
        EXPECT_EQ(D.SerialNumber, Case.Serial);
    }
}

TEST_F(SysfsPortDescriptionTest, aLinkToTheNodeIsDescribedAsTheNode) {
    AddUsbTty("ttyUSB0", "1-2", true, "bus/usb-serial/drivers/ch341-uart");
    SetUsb("1-2", "1a86", "7523", "", "USB Serial", "");
    // The node is a plain file, there so that the link below has an existing target to resolve to.
    std::ofstream(Sysfs.Dev("ttyUSB0")) << "";
    fs::create_directories(Sysfs.Root() / "dev/serial/by-id");
    const fs::path Link = Sysfs.Root() / "dev/serial/by-id/usb-1a86_USB_Serial-if00-port0";
    // The target is relative to the link's folder: two levels up from dev/serial/by-id is dev,
    // which gives dev/ttyUSB0.
    fs::create_symlink("../../ttyUSB0", Link);

    const TPortDescription D = Describe(Link.string());
    EXPECT_EQ(D.Name, Link.string());
    EXPECT_EQ(D.Text, "USB Serial (1a86:7523)");
}

TEST_F(SysfsPortDescriptionTest, aFileOutsideADevFolderIsNotTheDeviceOfItsName) {
    AddUsbTty("ttyUSB0", "1-2", true, "bus/usb-serial/drivers/ch341-uart");
    SetUsb("1-2", "1a86", "7523", "", "USB Serial", "");
    fs::create_directories(Sysfs.Root() / "home");
    // Shares its last part with a tty that is in the tree, so matching by file name alone would
    // wrongly describe it as the adapter.
    const fs::path File = Sysfs.Root() / "home/ttyUSB0";
    std::ofstream(File) << "";
    const fs::path Link = Sysfs.Root() / "home/link";
    // Resolves to home/ttyUSB0, so following a link must not get round the folder check either.
    fs::create_symlink("ttyUSB0", Link);

    for (const fs::path& Name : {File, Link}) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(Describe(Name.string()).Text, "");
    }
}

TEST_F(SysfsPortDescriptionTest, onBoardPortsNameTheHardwaresDriver) {
    // Kernels from 6.5: port and ctrl devices of serial-base between the
    // UART and its tty; the driver worth naming is the UART's.
    const std::string Uart = "pnp0/00:00";
    // The full path is pnp0/00:00/00:00:0/00:00:0.0. Going up from the tty, the driver "port"
    // comes first, then "ctrl", and only the third, "serial", is the wanted one.
    const std::string Port = Uart + "/00:00:0/00:00:0.0";
    Sysfs.AddTty("ttyS0", Port, Port, "bus/serial-base/drivers/port");
    Sysfs.SetDriver(Uart + "/00:00:0", "bus/serial-base/drivers/ctrl");
    Sysfs.SetDriver(Uart, "bus/pnp/drivers/serial");
    // Older kernels: the platform device of the 8250 driver.
    Sysfs.AddTty("ttyS1", "platform/serial8250", "platform/serial8250",
                 "bus/platform/drivers/serial8250");

    for (const auto& [Name, Driver] : {std::pair{"ttyS0", "serial"}, {"ttyS1", "serial8250"}}) {
        const TPortDescription D = Describe(Name);
        EXPECT_EQ(D.Driver, Driver);
        // Without USB ids or strings the text falls back to the driver's name.
        EXPECT_EQ(D.Text, Driver);
        EXPECT_EQ(D.VendorId, "");
    }
}

TEST_F(SysfsPortDescriptionTest, whatCannotBeReadLeavesOnlyTheName) {
    Sysfs.AddTty("tty0", "virtual", "");              // no device link
    Sysfs.AddTty("ttyX", "platform/x", "platform/x"); // a device without a driver
    // After the two entries made above come names with no entry in the tree and names that are no
    // file name at all, such as "/" and "..". Each is still returned unchanged in Name.
    for (const std::string Name : {"tty0", "ttyX", "/dev/pts/3", "nothing", "", "/", ".."}) {
        SCOPED_TRACE(Name);
        const TPortDescription D = Describe(Name);
        EXPECT_EQ(D.Name, Name);
        EXPECT_EQ(D.Text, "");
        EXPECT_EQ(D.Driver, "");
    }
    // A root that does not exist gives an empty text too, not an exception.
    EXPECT_EQ(DescribeSysfsCOMPort("ttyUSB0", (Sysfs.Root() / "missing").string()).Text, "");
}

TEST_F(SysfsPortDescriptionTest, hostileStringsBecomeOneCleanLine) {
    AddUsbTty("ttyUSB0", "1-2", true, "bus/usb-serial/drivers/ch341-uart");
    SetUsb("1-2", "1a86", "7523", "\x01Maker\tLtd\x7f", "  Bad \xff\xfe product\r", "");
    // 100000 characters are far over the limit; the serial number is expected to be cut to 128.
    Sysfs.SetAttribute(UsbHub + "/1-2", "serial", std::string(100000, 'S') + "\n");

    const TPortDescription D = Describe("ttyUSB0");
    // The control bytes 0x01 and 0x7F at the ends turn into blanks and are trimmed, while the tab
    // inside stays as one blank.
    EXPECT_EQ(D.Manufacturer, "Maker Ltd");
    // 0xFF and 0xFE are not valid UTF-8; each one becomes its own replacement character, U+FFFD,
    // which is the three bytes EF BF BD.
    EXPECT_EQ(D.Product, "Bad \xEF\xBF\xBD\xEF\xBF\xBD product");
    EXPECT_EQ(D.SerialNumber, std::string(128, 'S'));
    EXPECT_EQ(D.Text.find_first_of("\r\n\t"), std::string::npos);
}

} // namespace
