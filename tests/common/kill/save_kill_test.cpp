// Kills a program while it saves, at many moments of the save, and checks that the file is then exactly
// the old or exactly the new one, and that the temporary files of killed saves do not pile up.
//
// SAVE_KILLS sets the number of kills per kind of file (200 when unset); a long run:
//   SAVE_KILLS=1000 ./common_save_kill_tests

// Project
#include "common/atomic_file.h"
#include "common/kill/file_saver.h"
#include "support/temp_folder.h"

// Standard
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>

// System
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace killtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultKills = 200;
// Kill delays from the start of the first save, spread evenly on a log scale: the short ones land before
// or in the first save's writes, the long ones anywhere in the saves that follow.
constexpr double kShortestDelayUs = 10;
constexpr double kLongestDelayUs = 5000;
// Below this a sleep overshoots by more than the delay itself, so the test waits actively.
constexpr auto kLongestSpin = std::chrono::microseconds(300);
// Only for a helper that hangs before it starts saving; never reached otherwise.
constexpr int kStartLimitMs = 20000;

int KillsPerKind() {
    const char* text = std::getenv("SAVE_KILLS");
    const int kills = text != nullptr ? std::atoi(text) : 0;
    return kills > 0 ? kills : kDefaultKills;
}

// What one run of the helper did before it was killed.
struct HelperRun {
    bool killed = false;  // ended by the kill, not by a failure of its own
    int savesFinished = 0;
};

// Starts the helper on `file`, kills it `delay` after it begins to save and waits for its end.
std::optional<HelperRun> RunAndKill(const fs::path& file, std::chrono::microseconds delay) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::execl(SAVE_LOOP_PATH, SAVE_LOOP_PATH, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(channel[1]);

    HelperRun run;
    bool started = false;
    const auto count = [&](const char* bytes, ssize_t size) {
        for (ssize_t index = 0; index < size; ++index) {
            started = started || bytes[index] == 'R';
            run.savesFinished += bytes[index] == 'S' ? 1 : 0;
        }
    };
    char chunk[256];
    while (!started) {
        pollfd ready{channel[0], POLLIN, 0};
        if (::poll(&ready, 1, kStartLimitMs) <= 0) break;
        const ssize_t got = ::read(channel[0], chunk, sizeof chunk);
        if (got <= 0) break;
        count(chunk, got);
    }
    if (started) {
        const auto until = Clock::now() + delay;
        if (delay > kLongestSpin) std::this_thread::sleep_until(until);
        while (Clock::now() < until) {
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) > 0;) count(chunk, got);
    ::close(channel[0]);
    run.killed = started && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return run;
}

// The files in `folder` besides `file`: temporary files of killed saves.
int OtherFiles(const fs::path& folder, const fs::path& file) {
    int others = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) others += entry.path() != file ? 1 : 0;
    return others;
}

}  // namespace

// The kind's file name in the test's name and messages.
void PrintTo(FileKind kind, std::ostream* out) { *out << FileName(kind); }

namespace {

class SaveKillTest : public ::testing::TestWithParam<FileKind> {};

TEST_P(SaveKillTest, KilledSaveLeavesTheOldOrTheNewFile) {
    const FileKind kind = GetParam();
    const std::string name(FileName(kind));

    // What the old and the new file hold, saved by the same code in a folder of their own.
    testsupport::TempFolder reference;
    const CFileSaver referenceSaver(kind, reference / name);
    ASSERT_TRUE(referenceSaver.Start());
    const std::string oldContent = fileio::ReadWholeFile(reference / name).value_or("");
    ASSERT_TRUE(referenceSaver.Save(1));
    const std::string newContent = fileio::ReadWholeFile(reference / name).value_or("");
    ASSERT_NE(oldContent, newContent);
    ASSERT_FALSE(oldContent.empty());

    testsupport::TempFolder folder;
    const fs::path file = folder / name;
    ASSERT_TRUE(CFileSaver(kind, file).Start());

    std::mt19937 random(20240611u + static_cast<unsigned>(kind));
    std::uniform_real_distribution<double> logDelay(std::log(kShortestDelayUs), std::log(kLongestDelayUs));
    int olds = 0, news = 0, torn = 0, inFirstSave = 0, leftTemporary = 0, mostTemporaries = 0, temporaries = 0;
    const int kills = KillsPerKind();
    const auto began = Clock::now();
    for (int kill = 0; kill < kills; ++kill) {
        const auto delay = std::chrono::microseconds(std::lround(std::exp(logDelay(random))));
        const std::optional<HelperRun> run = RunAndKill(file, delay);
        ASSERT_TRUE(run && run->killed) << "the helper failed on its own before kill " << kill;

        const std::string content = fileio::ReadWholeFile(file).value_or("<unreadable>");
        if (content == oldContent) {
            ++olds;
        } else if (content == newContent) {
            ++news;
        } else {
            ++torn;
            ADD_FAILURE() << name << " torn by kill " << kill << " after " << delay.count() << " us: "
                          << content.size() << " bytes, old " << oldContent.size() << ", new " << newContent.size();
        }

        // The first finished save of a run removes what earlier runs left, so at most the killed save's
        // own temporary file is there; a run killed before any save finished adds at most that one.
        const int bound = run->savesFinished > 0 ? 1 : temporaries + 1;
        temporaries = OtherFiles(folder.Path(), file);
        ASSERT_LE(temporaries, bound) << "temporary files pile up, kill " << kill;
        leftTemporary += temporaries > 0 ? 1 : 0;
        inFirstSave += run->savesFinished == 0 ? 1 : 0;
        mostTemporaries = std::max(mostTemporaries, temporaries);
    }
    const auto seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::printf("%-9s kills %d, old %d, new %d, torn %d; %d in the first save; a temporary file there after %d, "
                "at most %d at once; %.1f s\n",
                name.c_str(), kills, olds, news, torn, inFirstSave, leftTemporary, mostTemporaries, seconds);
}

INSTANTIATE_TEST_SUITE_P(FileKinds, SaveKillTest, ::testing::ValuesIn(kFileKinds),
                         [](const ::testing::TestParamInfo<FileKind>& info) {
                             switch (info.param) {
                             case FileKind::Settings: return "MeterIni";
                             case FileKind::Catalogue: return "ProgrIni";
                             case FileKind::BinaryImage: return "BinImage";
                             case FileKind::HexImage: return "HexImage";
                             }
                             return "Unknown";
                         });

}  // namespace
}  // namespace killtest
