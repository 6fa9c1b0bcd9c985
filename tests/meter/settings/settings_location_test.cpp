#include "settings/settings_location.h"

#include "common/atomic_file.h"
#include "common/base_folders.h"
#include "settings/profile.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using settings::ChooseSettingsLocation;
using settings::SettingsLocation;

// Root may write to an installed program's folder, so writability alone does not tell an installed
// program from a copy; "installed" is the layout (a build folder, a stick and /opt/bench have none).
TEST(SettingsLocation, BesideACopyWhereWritableElseAndForAnInstalledProgramInTheUsersConfigFolder) {
    const struct Case {
        const char* executable;
        bool installed;
        bool besideWritable;
        const char* xdgConfigHome;
        const char* home;
        const char* file;
        const char* startingFile;
    } cases[] = {
        {"/home/ann/src/build/meter/meter", false, true, "/home/ann/.cfg", "/home/ann", "/home/ann/src/build/meter/meter.ini", ""},
        {"/media/ann/STICK/meter", false, true, "", "/home/ann", "/media/ann/STICK/meter.ini", ""},
        {"/root/build/meter/meter", false, true, "", "/root", "/root/build/meter/meter.ini", ""},
        {"/opt/bench/mymeter", false, false, "/home/ann/.cfg/", "", "/home/ann/.cfg/mymeter/mymeter.ini", "/opt/bench/mymeter.ini"},
        {"/usr/bin/meter", true, false, "/home/ann/.cfg", "/home/ann", "/home/ann/.cfg/meter/meter.ini", "/usr/bin/meter.ini"},
        {"/usr/bin/meter", true, false, "", "/home/ann", "/home/ann/.config/meter/meter.ini", "/usr/bin/meter.ini"},
        {"/usr/bin/meter", true, false, "cfg", "/home/ann", "/home/ann/.config/meter/meter.ini", "/usr/bin/meter.ini"},
        {"/usr/bin/meter", true, true, "", "/root", "/root/.config/meter/meter.ini", "/usr/bin/meter.ini"},
        {"/usr/local/bin/meter", true, true, "/root/.cfg", "/root", "/root/.cfg/meter/meter.ini", "/usr/local/bin/meter.ini"},
        {"/home/ann/.local/bin/meter", true, true, "", "/home/ann", "/home/ann/.config/meter/meter.ini", "/home/ann/.local/bin/meter.ini"},
        {"/usr/bin/meter", true, false, "", "", "/usr/bin/meter.ini", ""},
        {"/usr/bin/meter", false, false, "", "ann", "/usr/bin/meter.ini", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.executable) + (c.installed ? " installed" : " copy") +
                     (c.besideWritable ? " writable" : " read-only") + " XDG_CONFIG_HOME=" + c.xdgConfigHome +
                     " HOME=" + c.home);
        const SettingsLocation location =
            ChooseSettingsLocation({c.executable, c.installed, c.besideWritable}, c.xdgConfigHome, c.home);
        EXPECT_EQ(location.file, fs::path(c.file));
        EXPECT_EQ(location.startingFile, fs::path(c.startingFile));
    }
}

// The user's file does not exist yet: the preset beside the executable gives the values, and the first save
// makes the user's folder and file from it, leaving the preset as it was. From then on the user's file alone
// counts.
TEST(SettingsLocation, StartingFileIsReadUntilTheUsersFileExistsAndNeverWritten) {
    testsupport::TempFolder folder;
    const fs::path preset = folder / "meter.ini";
    const std::string presetText = "[COM Setting]\nPort=/dev/ttyUSB0\n";
    ASSERT_FALSE(fileio::WriteFileAtomically(preset, presetText));
    const settings::CProfile profile(SettingsLocation{folder / "config" / "meter" / "meter.ini", preset});

    EXPECT_EQ(profile.GetString("COM Setting", "Port", "COM1"), "/dev/ttyUSB0");
    // Neither "config" nor "config/meter" exists yet, so this write has to create both. A true
    // result means failure.
    ASSERT_FALSE(profile.WriteInt("Counter", "Devider", 2));
    EXPECT_EQ(fileio::ReadWholeFile(profile.File()), presetText + "[Counter]\nDevider=2\n");
    EXPECT_EQ(fileio::ReadWholeFile(preset), presetText);
    EXPECT_EQ(fs::status(profile.File().parent_path()).permissions(), fs::perms::owner_all);

    // The preset now says COM4, so reading that value back would show that the preset is still
    // consulted.
    ASSERT_FALSE(fileio::WriteFileAtomically(preset, "[COM Setting]\nPort=COM4\n"));
    EXPECT_EQ(profile.GetString("COM Setting", "Port", "COM1"), "/dev/ttyUSB0");
}

// An installed program: its folder is not the user's to write. The probe finds its settings as meter does;
// it runs as an unprivileged user, since root may write anywhere.
TEST(SettingsLocation, InstalledProgramKeepsEachUsersSettingsInTheConfigFolder) {
    testsupport::TempFolder folder;
    const fs::path bin = folder / "bin";
    const fs::path config = folder / "config";
    fs::create_directories(bin);
    fs::create_directories(config);
    const testsupport::ChildUser user = testsupport::UnprivilegedUser();
    // When the test runs as root, the new folder belongs to root, and the probe could not create
    // its own folder inside without this change of owner.
    ASSERT_EQ(::chown(config.c_str(), user.uid, user.gid), 0);
    const fs::path probe = bin / "meter";
    fs::copy_file(SETTINGS_PROBE, probe);
    const std::string presetText = "[Probe]\nRuns=10\nPreset=yes\n";
    ASSERT_FALSE(fileio::WriteFileAtomically(bin / "meter.ini", presetText));
    // The write bits go only after the probe and the preset are in place, since a test that is not
    // root could not add them afterwards.
    fs::permissions(bin, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    const std::string command = "XDG_CONFIG_HOME=" + config.string() + " " + probe.string();
    std::vector<std::string> printed;
    // Two runs tell the files apart: the first reads 10 from the preset and saves 11 in the user's
    // file, the second reads 11 there and saves 12. Reading the preset again would leave 11.
    for (int run = 0; run < 2; ++run) {
        const testsupport::ChildOutcome outcome = testsupport::RunInChild(
            [&] {
                std::string text;
                if (FILE* output = ::popen(command.c_str(), "r")) {
                    char line[512];
                    while (std::fgets(line, sizeof line, output)) text += line;
                    // The mark makes a failed probe visible in the parent, whose comparison with
                    // the bare path then fails.
                    if (::pclose(output) != 0) text += "(failed)";
                }
                return text;
            },
            testsupport::ChildIdentity::Unprivileged);
        ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished);
        printed.push_back(outcome.text);
    }
    // Removing files from a folder needs write permission on it, so the cleanup depends on this.
    fs::permissions(bin, fs::perms::owner_write, fs::perm_options::add);

    const fs::path usersFile = config / "meter" / "meter.ini";
    EXPECT_EQ(printed[0], usersFile.string() + "\n");
    EXPECT_EQ(printed[1], usersFile.string() + "\n");
    EXPECT_EQ(fileio::ReadWholeFile(usersFile), "[Probe]\nRuns=12\nPreset=yes\n");
    EXPECT_EQ(fileio::ReadWholeFile(bin / "meter.ini"), presetText);
}

// The probe in a folder it may write to (as root may write to /usr/bin): laid out as installed, with the
// programs' data folder beside its bin/, it keeps its settings in the configuration folder; without it, as
// a copy, beside itself.
TEST(SettingsLocation, AnInstalledLayoutKeepsSettingsOutOfItsWritableBinFolder) {
    const struct Case {
        bool installed;
        const char* written;  // the file the probe wrote, under the test's folder
    } cases[] = {
        {true, "config/meter/meter.ini"},
        {false, "prefix/bin/meter.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed ? "installed" : "copy");
        testsupport::TempFolder folder;
        const fs::path bin = folder / "prefix" / "bin";
        fs::create_directories(bin);
        if (c.installed) fs::create_directories(folder / "prefix" / std::string(folders::INSTALLED_DATA_FOLDER));
        fs::copy_file(SETTINGS_PROBE, bin / "meter");

        const std::string command = "XDG_CONFIG_HOME=" + (folder / "config").string() + " " + (bin / "meter").string();
        std::string printed;
        FILE* output = ::popen(command.c_str(), "r");
        ASSERT_NE(output, nullptr);
        char line[512];
        while (std::fgets(line, sizeof line, output)) printed += line;
        ASSERT_EQ(::pclose(output), 0);

        EXPECT_EQ(printed, (folder / c.written).string() + "\n");
        EXPECT_EQ(fileio::ReadWholeFile(folder / c.written), "[Probe]\nRuns=1\n");
        EXPECT_EQ(fs::exists(bin / "meter.ini"), !c.installed);
    }
}

}  // namespace
