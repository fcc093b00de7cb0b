// Runs a fuzz target over saved inputs without libFuzzer, so that the corpus
// is a regression test in every build (any compiler, with or without the
// sanitizers). Arguments are files or folders of files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int Argc, char** Argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> Inputs;
    for (int I = 1; I < Argc; ++I) {
        const fs::path Arg = Argv[I];
        if (fs::is_directory(Arg)) {
            for (const fs::directory_entry& Entry : fs::directory_iterator(Arg)) {
                if (Entry.is_regular_file()) {
                    Inputs.push_back(Entry.path());
                }
            }
        } else {
            Inputs.push_back(Arg);
        }
    }
    std::sort(Inputs.begin(), Inputs.end());
    for (const fs::path& Input : Inputs) {
        std::ifstream Stream(Input, std::ios::binary);
        if (!Stream) {
            std::fprintf(stderr, "cannot read %s\n", Input.string().c_str());
            return 1;
        }
        const std::string Bytes((std::istreambuf_iterator<char>(Stream)),
                                std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    }
    std::printf("%zu inputs passed\n", Inputs.size());
    return Inputs.empty() ? 1 : 0;
}
