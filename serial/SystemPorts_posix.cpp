// The system's serial ports on Linux: the tty class in sysfs, less the
// virtual terminals and the serial8250 placeholders that have no UART. Only
// sysfs is read: listing opens no port.
#include "serial/COMPortList.h"
#include "serial/posix/CanonicalPath.h"
#include "serial/posix/SystemPorts.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include <dirent.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Resolved(const fs::path& Path) {
    return CanonicalPath(Path).string();
}

bool Contains(const std::string& Text, const char* Part) {
    return Text.find(Part) != std::string::npos;
}

// The 8250 driver registers a fixed number of ports whether or not a UART
// answers behind them; the port's "type" attribute says which (0, unknown:
// none). It is read, never the device: opening a tty raises DTR and RTS,
// which would disturb a port another program uses. A port whose type cannot
// be read is kept.
bool Has8250Uart(const fs::path& ClassEntry) {
    std::ifstream In(ClassEntry / "type");
    long Type = -1;
    if (!(In >> Type)) {
        return true;
    }
    return Type != 0;
}

// The names in `Folder`, sorted; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& Folder) {
    std::vector<std::string> Names;
    const std::unique_ptr<DIR, int (*)(DIR*)> Dir(opendir(Folder.c_str()), closedir);
    if (Dir) {
        while (const dirent* Found = readdir(Dir.get())) {
            Names.emplace_back(Found->d_name);
        }
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

} // namespace

std::vector<std::string> ListSysfsCOMPorts(const std::string& ClassTtyDir,
                                           const std::string& DevDir) {
    std::vector<std::string> Ports;
    const std::unique_ptr<DIR, int (*)(DIR*)> Dir(opendir(ClassTtyDir.c_str()), closedir);
    if (!Dir) {
        return Ports;
    }
    // Most entries are virtual terminals. Those without hardware behind
    // them all sit in one folder of the device tree: its listing rules them
    // out at one look, where a look through each entry's link reads every
    // folder on the way.
    const std::vector<std::string> Virtual =
        FolderNames(ClassTtyDir + "/../../devices/virtual/tty");
    while (const dirent* Found = readdir(Dir.get())) {
        const std::string Name = Found->d_name;
        if (Name == "." || Name == ".." ||
            std::binary_search(Virtual.begin(), Virtual.end(), Name)) {
            continue;
        }
        // Any other virtual one says so in its link, read from the open
        // folder.
        char Link[PATH_MAX];
        const ssize_t Length = readlinkat(dirfd(Dir.get()), Name.c_str(), Link, sizeof Link);
        if (Length > 0 &&
            Contains(std::string(Link, static_cast<std::size_t>(Length)), "virtual")) {
            continue;
        }
        const fs::path Entry = fs::path(ClassTtyDir) / Name;
        const fs::path DeviceLink = Entry / "device";
        std::error_code NoLink;
        if (!fs::is_symlink(fs::symlink_status(DeviceLink, NoLink))) {
            continue;
        }
        const std::string Device = Resolved(DeviceLink);
        if (Device.empty() || Contains(Device, "virtual") || Contains(Resolved(Entry), "virtual")) {
            continue;
        }
        const std::string Path = DevDir + "/" + Name;
        // Kernels from 6.5 name the placeholders' driver "port", so the
        // driver's name alone does not tell; its path and the device's do.
        const bool Is8250 = Contains(Device, "serial8250") ||
                            Contains(Resolved(DeviceLink / "driver"), "serial8250");
        if (Is8250 && !Has8250Uart(Entry)) {
            continue;
        }
        Ports.push_back(Path);
    }
    return Ports;
}

std::vector<std::string> ListSystemCOMPorts() {
    return ListSysfsCOMPorts("/sys/class/tty", "/dev");
}
