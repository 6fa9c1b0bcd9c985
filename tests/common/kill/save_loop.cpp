// The kill test's helper: saves one file over and over, new and old in turn, until it is killed.
//
//   save_loop <file>     the file's name says its kind (see file_saver.h); it must already hold the old
//                        version
//
// Writes "R" to its standard output once everything is prepared and the first save begins, so that the
// test's kill lands in the saves and not in the program's start, then one "S" after each finished save.

// Project
#include "common/kill/file_saver.h"

// Standard
#include <cstdio>
#include <filesystem>

// System
#include <unistd.h>

namespace {

// A bound in case the test that should kill the helper has gone away.
constexpr int kMaxSaves = 100000;

bool Tell(char what) { return ::write(STDOUT_FILENO, &what, 1) == 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_loop <file>\n");
        return 2;
    }
    const std::filesystem::path file = argv[1];
    const auto kind = killtest::KindOfFile(file.filename().string());
    if (!kind) {
        std::fprintf(stderr, "save_loop: no file kind is named %s\n", file.filename().c_str());
        return 2;
    }
    const killtest::CFileSaver saver(*kind, file);
    if (!Tell('R')) return 1;
    for (int save = 1; save <= kMaxSaves; ++save) {
        if (!saver.Save(save % 2) || !Tell('S')) return 1;
    }
    return 0;
}
