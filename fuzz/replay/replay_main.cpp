// fuzz_replay <target> <seed file or folder>...: runs a fuzz target's entry
// on every seed, in name order, as libFuzzer would run one input. A fault
// the sanitizers see ends the program; the seed's name is printed first so
// the report says which input it was.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay_targets.h"

namespace fs = std::filesystem;

namespace {

const QzFuzzReplayTarget* FindTarget(const char* Name)
{
    for (const QzFuzzReplayTarget* t = QzFuzzReplayTargets; t->Name; ++t)
        if (std::strcmp(t->Name, Name) == 0)
            return t;
    return nullptr;
}

bool AddSeeds(const fs::path& Path, std::vector<fs::path>& Files)
{
    std::error_code ec;
    if (fs::is_regular_file(Path, ec)) {
        Files.push_back(Path);
        return true;
    }
    if (!fs::is_directory(Path, ec))
        return false;
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(Path, ec))
        if (e.is_regular_file())
            found.push_back(e.path());
    std::sort(found.begin(), found.end());
    Files.insert(Files.end(), found.begin(), found.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <seed file or folder>...\n");
        return 2;
    }
    const QzFuzzReplayTarget* target = FindTarget(argv[1]);
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target named \"%s\"\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i)
        if (!AddSeeds(argv[i], files)) {
            std::fprintf(stderr, "fuzz_replay: cannot read \"%s\"\n", argv[i]);
            return 2;
        }
    if (files.empty()) {
        std::fprintf(stderr, "fuzz_replay: no seeds for \"%s\"\n", argv[1]);
        return 2;
    }
    for (const fs::path& file : files) {
        std::fprintf(stderr, "%s\n", file.c_str());
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "fuzz_replay: cannot read \"%s\"\n", file.c_str());
            return 2;
        }
        // libFuzzer hands over a buffer of exactly the input's size, so a read
        // past its end is caught; a copy of that size keeps that true here.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        int rc = target->Run(data.data(), data.size());
        // 0 keeps the input, -1 asks libFuzzer not to add it to the corpus.
        if (rc != 0 && rc != -1) {
            std::fprintf(stderr, "fuzz_replay: %s returned %d on \"%s\"\n", argv[1], rc, file.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "fuzz_replay: %s: %zu seeds\n", argv[1], files.size());
    return 0;
}
