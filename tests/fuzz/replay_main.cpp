// SPDX-License-Identifier: MIT
// Plays files through the fuzz target, where there is no libFuzzer to do it:
// each argument is a file, or a folder whose files are all played, in order of
// name. A broken invariant aborts inside the target; this only reads, and
// refuses to pass having played nothing. With --game-over first, it also
// fails unless some input played a game to its end, so that a change to the
// steps' encoding cannot leave the corpus testing only the start.
#include "tests/fuzz/fuzz_target.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    int first = 1;
    const bool wantGameOver = argc > 1 && std::strcmp(argv[1], "--game-over") == 0;
    first += wantGameOver;
    std::vector<fs::path> files;
    for (int i = first; i < argc; ++i) {
        const fs::path path = argv[i];
        if (fs::is_directory(path)) {
            std::vector<fs::path> inside;
            for (const fs::directory_entry& entry : fs::directory_iterator(path))
                if (entry.is_regular_file())
                    inside.push_back(entry.path());
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(path);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "tela_fuzz_replay: no input files given\n");
        return 2;
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tela_fuzz_replay: cannot read %s\n", file.c_str());
            return 2;
        }
        const std::vector<char> bytes {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("%s (%zu bytes)\n", file.filename().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    const telafuzz::Reached& reached = telafuzz::reached();
    std::printf("%zu inputs played, every invariant held; %ld boxes opened, %ld games over\n", files.size(),
        reached.boxes, reached.gameOvers);
    if (wantGameOver && reached.gameOvers == 0) {
        std::fprintf(stderr, "tela_fuzz_replay: no input played a game to its end\n");
        return 1;
    }
    return 0;
}
