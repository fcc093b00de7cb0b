// The Linux port list over a made-up sysfs tree shaped like the real one.
#include "serial/posix/SystemPorts.h"
#include "tests/support/TFakeSysfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/inotify.h>
#include <unistd.h>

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

// The 8250 driver registers its ports whether or not a UART is behind them;
// the port's "type" says which (0: none). Listing opens nothing: an open
// raises DTR and RTS, which would disturb a port another program uses.
TEST_F(SysfsPortsTest, skips8250PlaceholdersByTheirTypeWithoutOpeningAnything) {
    // Older kernels: the device is the platform device, driver serial8250.
    AddTty("ttyS0", "platform/serial8250", "platform/serial8250",
           "bus/platform/drivers/serial8250");
    Sysfs.SetAttribute("platform/serial8250/tty/ttyS0", "type", "0\n");
    // Kernels from 6.5: a port device under serial8250, driver "port".
    AddTty("ttyS1", "platform/serial8250/serial8250:0/serial8250:0.1",
           "platform/serial8250/serial8250:0/serial8250:0.1", "bus/serial-base/drivers/port");
    Sysfs.SetAttribute("platform/serial8250/serial8250:0/serial8250:0.1/tty/ttyS1", "type", "0\n");
    // A 16550A (type 4) and a port whose type cannot be read: both listed.
    AddTty("ttyS2", "platform/serial8250/serial8250:0/serial8250:0.2",
           "platform/serial8250/serial8250:0/serial8250:0.2", "bus/serial-base/drivers/port");
    Sysfs.SetAttribute("platform/serial8250/serial8250:0/serial8250:0.2/tty/ttyS2", "type", "4\n");
    AddTty("ttyS3", "platform/serial8250", "platform/serial8250/serial8250:0.3");
    // Every node is there, as plain files: any open of one is seen below.
    for (const char* Name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"}) {
        std::ofstream(Root / "dev" / Name) << "";
    }
    const int Watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(inotify_add_watch(Watch, (Root / "dev").c_str(), IN_OPEN), 0);

    EXPECT_EQ(List(), (std::vector<std::string>{Dev("ttyS2"), Dev("ttyS3")}));
    char Events[4096];
    EXPECT_LE(read(Watch, Events, sizeof Events), 0) << "a device node was opened";
    close(Watch);
}

TEST_F(SysfsPortsTest, missingTreeGivesNoPorts) {
    EXPECT_EQ(ListSysfsCOMPorts((Root / "nothing").string(), "/dev"), std::vector<std::string>{});
}

} // namespace
