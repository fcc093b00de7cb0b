// A folder of a test's own under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

class TTempDir {
public:
    explicit TTempDir(const std::string& Prefix) {
        std::random_device Random;
        FPath = std::filesystem::temp_directory_path() / (Prefix + "-" + std::to_string(Random()));
        std::filesystem::create_directories(FPath);
    }
    ~TTempDir() {
        std::error_code Ignored;
        std::filesystem::remove_all(FPath, Ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

    // Writes `Bytes` to the file `Name` in the folder; returns its path.
    std::string Write(const std::string& Name, const std::string& Bytes) const {
        const std::filesystem::path File = FPath / Name;
        std::ofstream(File, std::ios::binary) << Bytes;
        return File.string();
    }

private:
    std::filesystem::path FPath;
};
