// The executable's folder from /proc/self/exe.
#include "rules/ExecutablePath.h"

#include <unistd.h>

#include <vector>

std::string ExecutableDirectory() {
    std::vector<char> Buffer(256);
    for (;;) {
        const ssize_t Length = readlink("/proc/self/exe", Buffer.data(), Buffer.size());
        if (Length < 0)
            return {};
        // readlink cuts silently, so only a length below the buffer's proves the path whole: 256
        // bytes in a buffer of 256 means another try with 512.
        if (static_cast<std::size_t>(Length) < Buffer.size()) {
            std::string Path(Buffer.data(), static_cast<std::size_t>(Length));
            const auto Slash = Path.rfind('/');
            if (Slash == std::string::npos)
                return {};
            // "/opt/x/app" gives "/opt/x", while "/app" keeps its "/".
            return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
        }
        Buffer.resize(Buffer.size() * 2); // the link may have been cut short
    }
}
