// Runs a fuzz target over its seed corpus where libFuzzer is not at hand (GCC): every file named
// on the command line, or found in a folder named there, in name order (each named on stdout as it
// runs), then the target's own generated inputs. A crash or a sanitizer report fails the run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzMain.h"

__attribute__((weak)) std::vector<std::string> KrFuzzGeneratedInputs() { return {}; }
__attribute__((weak)) void KrFuzzSeedRunEnded() {}

namespace {

void Run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto& entry : fs::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (fs::is_regular_file(arg, ec)) {
            files.push_back(arg);
        } else {
            std::fprintf(stderr, "no such seed file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::printf("%s\n", file.filename().string().c_str());
        std::fflush(stdout);
        std::ifstream in(file, std::ios::binary);
        Run(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    const std::vector<std::string> generated = KrFuzzGeneratedInputs();
    for (const std::string& input : generated) Run(input);
    KrFuzzSeedRunEnded();
    std::printf("%zu seed files and %zu generated inputs ran\n", files.size(), generated.size());
    return files.empty() && generated.empty() ? 2 : 0;
}
