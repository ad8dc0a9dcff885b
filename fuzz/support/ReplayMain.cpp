// Runs a fuzz target over files, without libFuzzer: the first argument names the target, then
// every file named on the command line, and every regular file in every folder named (sorted by
// name, not recursive; a missing folder holds nothing). Built with the normal compiler so that the
// tests replay what fuzzing once found; a crash or sanitizer report fails the test, and the last
// "replay:" line names the input.
#include "fuzz/support/ReplayTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

const fuzzreplay::Target* findTarget(std::string_view name)
{
    for (size_t i = 0; i < fuzzreplay::targetCount; ++i)
        if (name == fuzzreplay::targets[i].name) return &fuzzreplay::targets[i];
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fuzzreplay::Target* target = argc > 1 ? findTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: %s <target> [file or folder...]\ntargets:", argv[0]);
        for (size_t i = 0; i < fuzzreplay::targetCount; ++i) std::fprintf(stderr, " %s", fuzzreplay::targets[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const fs::path path(argv[i]);
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(path, ec))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (fs::exists(path, ec)) {
            inputs.push_back(path);
        }
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const fs::path& path : inputs) {
        std::fprintf(stderr, "replay: %s\n", path.c_str());
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 1;
        }
        // An exact-size heap copy, so that reading past the input's end is caught under ASan.
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target->testOneInput(data.empty() ? nullptr : data.data(), data.size());
    }
    std::fprintf(stderr, "replay: %zu inputs\n", inputs.size());
    if (target->tearDown) target->tearDown();
    return 0;
}
