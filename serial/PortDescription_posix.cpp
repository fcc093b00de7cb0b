// Port descriptions on Linux: the tty's device in sysfs, its driver, and the
// USB device above it with its ids and strings.
#include "serial/posix/SysfsPortDescription.h"

#include "serial/posix/CanonicalPath.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Directories walked up from a tty's device, at most.
constexpr int MaxLevels = 32;
// A sysfs attribute is one short line; anything longer is cut.
constexpr std::streamsize MaxAttribute = 4096;

// The first line of a sysfs attribute file, cleaned; empty when unreadable.
std::string ReadAttribute(const fs::path& File, std::size_t Limit = 128) {
    std::ifstream In(File, std::ios::binary);
    if (!In) {
        return {};
    }
    std::string Text(static_cast<std::size_t>(MaxAttribute), '\0');
    In.read(Text.data(), MaxAttribute);
    Text.resize(static_cast<std::size_t>(In.gcount()));
    const std::size_t End = Text.find('\n');
    if (End != std::string::npos) {
        Text.resize(End);
    }
    return CleanDeviceText(Text, Limit);
}

bool IsWithin(const fs::path& Path, const fs::path& Root) {
    const std::string P = Path.string();
    const std::string R = Root.string();
    return P.size() > R.size() && P.compare(0, R.size(), R) == 0 && P[R.size()] == '/';
}

// The last part of a path to a device node, which names its tty in sysfs;
// empty for a path outside a "dev" folder (a file of the same name
// elsewhere is not that device).
std::string DevNodeName(const fs::path& Path) {
    const fs::path Normal = Path.lexically_normal();
    return Normal.parent_path().filename() == "dev" ? Normal.filename().string() : std::string();
}

// The tty node's name for a port name: the device node a link points to,
// or the node the path names.
std::string NodeName(const std::string& Name) {
    if (Name.find('/') == std::string::npos) {
        return Name;
    }
    std::error_code Failure;
    if (fs::is_symlink(fs::symlink_status(Name, Failure))) {
        const fs::path Target = CanonicalPath(Name);
        return Target.empty() ? std::string() : DevNodeName(Target);
    }
    return DevNodeName(Name);
}

// The driver of the device or of the nearest device above it. Kernels from
// 6.5 put "port" and "ctrl" devices of the serial-base bus between a UART
// and its tty; their drivers say nothing about the hardware.
std::string DriverName(fs::path Device, const fs::path& Root) {
    for (int Level = 0; Level < MaxLevels && IsWithin(Device, Root); ++Level) {
        const fs::path Driver = CanonicalPath(Device / "driver");
        if (!Driver.empty() && Driver.string().find("/serial-base/") == std::string::npos) {
            return CleanDeviceText(Driver.filename().string());
        }
        Device = Device.parent_path();
    }
    return {};
}

// The USB device the tty hangs under (the directory with idVendor), if any.
fs::path UsbDevice(fs::path Device, const fs::path& Root) {
    std::error_code Failure;
    for (int Level = 0; Level < MaxLevels && IsWithin(Device, Root); ++Level) {
        if (fs::is_regular_file(Device / "idVendor", Failure) &&
            fs::is_regular_file(Device / "idProduct", Failure)) {
            return Device;
        }
        Device = Device.parent_path();
    }
    return {};
}

} // namespace

TPortDescription DescribeSysfsCOMPort(const std::string& Name, const std::string& SysfsRoot) {
    TPortDescription Description;
    Description.Name = Name;
    const std::string Node = NodeName(Name);
    const fs::path Root = CanonicalPath(SysfsRoot);
    if (Node.empty() || Node == "." || Node == ".." || Root.empty()) {
        return Description;
    }
    const fs::path Device = CanonicalPath(Root / "class" / "tty" / Node / "device");
    if (Device.empty() || !IsWithin(Device, Root)) {
        return Description;
    }
    Description.Driver = DriverName(Device, Root);
    const fs::path Usb = UsbDevice(Device, Root);
    if (!Usb.empty()) {
        Description.VendorId = ReadAttribute(Usb / "idVendor", 16);
        Description.ProductId = ReadAttribute(Usb / "idProduct", 16);
        Description.Manufacturer = ReadAttribute(Usb / "manufacturer");
        Description.Product = ReadAttribute(Usb / "product");
        Description.SerialNumber = ReadAttribute(Usb / "serial");
    }
    Description.Text = PortDescriptionText(Description);
    return Description;
}

std::vector<TPortDescription> DescribeCOMPorts(const std::vector<std::string>& Names) {
    std::vector<TPortDescription> Descriptions;
    Descriptions.reserve(Names.size());
    for (const std::string& Name : Names) {
        Descriptions.push_back(DescribeSysfsCOMPort(Name, "/sys"));
    }
    return Descriptions;
}
