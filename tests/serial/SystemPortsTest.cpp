// The Linux port list over a made-up sysfs tree shaped like the real one.
#include "SystemPorts.h"
#include "PtyPair.h"
#include "TFakeSysfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class SysfsPortsTest : public ::testing::Test {
protected:
    void AddTty(const std::string& Name, const std::string& Parent, const std::string& Device,
                const std::string& Driver = "") {
        Sysfs.AddTty(Name, Parent, Device, Driver);
    }

    std::vector<std::string> List() {
        std::vector<std::string> Ports =
            ListSysfsCOMPorts((Root / "class/tty").string(), (Root / "dev").string());
        std::sort(Ports.begin(), Ports.end());
        return Ports;
    }

    std::string Dev(const std::string& Name) { return Sysfs.Dev(Name); }

    TFakeSysfs Sysfs;
    const fs::path Root = Sysfs.Root();
};

TEST_F(SysfsPortsTest, keepsRealPortsAndSkipsVirtualOnes) {
    AddTty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0",
           "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0", "bus/usb-serial/drivers/pl2303");
    AddTty("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0",
           "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", "bus/usb/drivers/cdc_acm");
    AddTty("tty0", "virtual", "");                 // consoles have no device link
    AddTty("ptmx", "virtual/tty", "virtual/misc"); // a device, but a virtual one
    AddTty("ttyFAKE", "platform/fake", "");        // no device link at all

    EXPECT_EQ(List(), (std::vector<std::string>{Dev("ttyACM0"), Dev("ttyUSB0")}));
}

TEST_F(SysfsPortsTest, skips8250PlaceholdersWithoutAUart) {
    // Older kernels: the device is the platform device, driver serial8250.
    AddTty("ttyS0", "platform/serial8250", "platform/serial8250",
           "bus/platform/drivers/serial8250");
    // Kernels from 6.5: a port device under serial8250, driver "port".
    AddTty("ttyS1", "platform/serial8250/serial8250:0/serial8250:0.1",
           "platform/serial8250/serial8250:0/serial8250:0.1", "bus/serial-base/drivers/port");
    // The device node opens, but it is no UART (a pty answers no TIOCGSERIAL).
    TPtyPair Pty;
    ASSERT_TRUE(Pty.Valid());
    fs::create_symlink(Pty.SlavePath(), Root / "dev/ttyS1");
    // ttyS0 has no node at all.

    EXPECT_EQ(List(), std::vector<std::string>{});
}

TEST_F(SysfsPortsTest, missingTreeGivesNoPorts) {
    EXPECT_EQ(ListSysfsCOMPorts((Root / "nothing").string(), "/dev"), std::vector<std::string>{});
}

} // namespace
