// The system's serial ports on Linux: the tty class in sysfs, less the
// virtual terminals and the serial8250 placeholders that have no UART. Only
// sysfs is read: listing opens no port.
#include "COMUtils.h"
#include "SystemPorts.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string Resolved(const fs::path& Path) {
    std::error_code Failure;
    const fs::path Target = fs::canonical(Path, Failure);
    return Failure ? std::string() : Target.string();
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

} // namespace

std::vector<std::string> ListSysfsCOMPorts(const std::string& ClassTtyDir,
                                           const std::string& DevDir) {
    std::vector<std::string> Ports;
    std::error_code Failure;
    for (fs::directory_iterator It(ClassTtyDir, Failure), End; !Failure && It != End;
         It.increment(Failure)) {
        const fs::directory_entry& Entry = *It;
        const fs::path DeviceLink = Entry.path() / "device";
        // Most entries are virtual terminals without a device: one look
        // rules them out, where resolving a path reads every link on it.
        std::error_code NoLink;
        if (!fs::is_symlink(fs::symlink_status(DeviceLink, NoLink))) {
            continue;
        }
        const std::string Device = Resolved(DeviceLink);
        if (Device.empty() || Contains(Device, "virtual") ||
            Contains(Resolved(Entry.path()), "virtual")) {
            continue;
        }
        const std::string Name = Entry.path().filename().string();
        const std::string Path = DevDir + "/" + Name;
        // Kernels from 6.5 name the placeholders' driver "port", so the
        // driver's name alone does not tell; its path and the device's do.
        const bool Is8250 = Contains(Device, "serial8250") ||
                            Contains(Resolved(DeviceLink / "driver"), "serial8250");
        if (Is8250 && !Has8250Uart(Entry.path())) {
            continue;
        }
        Ports.push_back(Path);
    }
    return Ports;
}

std::vector<std::string> ListSystemCOMPorts() {
    return ListSysfsCOMPorts("/sys/class/tty", "/dev");
}
