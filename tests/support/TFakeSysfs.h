// Test fixture: a made-up sysfs tree in a temporary folder, shaped like the
// kernel's: devices under devices/, each tty listed in class/tty by a link,
// "device" and "driver" links pointing into the tree. POSIX only.
#pragma once

#include "tests/support/TTempDir.h"

#include <filesystem>
#include <fstream>
#include <string>

class TFakeSysfs {
public:
    TFakeSysfs() : FDir("sysfs") {
        std::filesystem::create_directories(Root() / "class/tty");
        std::filesystem::create_directories(Root() / "dev");
    }

    const std::filesystem::path& Root() const { return FDir.Path(); }

    // A tty device under devices/`Parent`/tty/`Name`, listed in class/tty.
    // `Device` is where its "device" link points (none when empty),
    // `Driver` where that one's "driver" link points (none when empty).
    void AddTty(const std::string& Name, const std::string& Parent, const std::string& Device,
                const std::string& Driver = "") const {
        namespace fs = std::filesystem;
        const fs::path Node = Root() / "devices" / Parent / "tty" / Name;
        fs::create_directories(Node);
        fs::create_directory_symlink(Node, Root() / "class/tty" / Name);
        if (!Device.empty()) {
            fs::create_directories(Root() / "devices" / Device);
            fs::create_directory_symlink(Root() / "devices" / Device, Node / "device");
            if (!Driver.empty()) {
                SetDriver(Device, Driver);
            }
        }
    }

    // Points the "driver" link of devices/`Device` at `Driver`.
    void SetDriver(const std::string& Device, const std::string& Driver) const {
        std::filesystem::create_directories(Root() / Driver);
        std::filesystem::create_directory_symlink(Root() / Driver,
                                                  Root() / "devices" / Device / "driver");
    }

    // Writes the attribute file devices/`Device`/`Name`.
    void SetAttribute(const std::string& Device, const std::string& Name,
                      const std::string& Bytes) const {
        std::filesystem::create_directories(Root() / "devices" / Device);
        std::ofstream(Root() / "devices" / Device / Name, std::ios::binary) << Bytes;
    }

    std::string Dev(const std::string& Name) const { return (Root() / "dev" / Name).string(); }

private:
    TTempDir FDir;
};
