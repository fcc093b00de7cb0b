// Resolving a path through its links, for the sysfs walks of the port list
// and the port descriptions.
#pragma once

#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

// The absolute path `Path` names, every link on the way followed; empty when
// it names nothing. The kernel resolves the path in one walk when it is
// opened as a path only (a device node's driver is not asked, a FIFO does
// not block) and names what it found in /proc/self/fd, where
// std::filesystem::canonical reads every folder on the way as a possible
// link, each read a walk from the root: in sysfs, whose paths are deep, that
// costs several times as much. Without /proc, canonical does it.
inline std::filesystem::path CanonicalPath(const std::filesystem::path& Path) {
    const int Fd = open(Path.c_str(), O_PATH | O_CLOEXEC);
    if (Fd < 0) {
        return {};
    }
    char Target[PATH_MAX];
    const std::string Link = "/proc/self/fd/" + std::to_string(Fd);
    const ssize_t Length = readlink(Link.c_str(), Target, sizeof Target);
    close(Fd);
    if (Length > 0 && Length < static_cast<ssize_t>(sizeof Target) && Target[0] == '/') {
        return std::filesystem::path(std::string(Target, static_cast<std::size_t>(Length)));
    }
    std::error_code Failure;
    std::filesystem::path Resolved = std::filesystem::canonical(Path, Failure);
    return Failure ? std::filesystem::path() : Resolved;
}
