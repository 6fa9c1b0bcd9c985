#include "settings/profile.h"

#include "common/atomic_file.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using settings::CProfile;

class ProfileTest : public ::testing::Test {
protected:
    testsupport::TempFolder m_temp;
    const fs::path& m_folder = m_temp.Path();
};

TEST_F(ProfileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
    const CProfile profile(m_folder / "meter.ini");
    EXPECT_EQ(profile.GetInt("COM Setting", "BaudRate", 115200), 115200);
    EXPECT_EQ(profile.GetString("COM Setting", "Port", "COM1"), "COM1");

    ASSERT_FALSE(profile.WriteString("COM Setting", "Port", "COM3"));
    ASSERT_FALSE(profile.WriteInt("Counter", "Devider", -2));
    EXPECT_EQ(fileio::ReadWholeFile(profile.File()), "[COM Setting]\nPort=COM3\n[Counter]\nDevider=-2\n");
    EXPECT_EQ(profile.GetInt("counter", "DEVIDER", 0), -2);
}

TEST_F(ProfileTest, EachReadSeesTheFileAsItIsNow) {
    const CProfile profile(m_folder / "meter.ini");
    ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), "[Counter]\nInput=12abc\nType=\n"));
    EXPECT_EQ(profile.GetInt("Counter", "Input", 5), 12);
    EXPECT_EQ(profile.GetInt("Counter", "Type", 5), 5);  // an empty value takes the default
    ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), "[Counter]\nInput=abc\n"));
    EXPECT_EQ(profile.GetInt("Counter", "Input", 5), 0);
}

TEST_F(ProfileTest, HandEditedFileSurvivesAWrite) {
    const CProfile profile(m_folder / "meter.ini");
    const std::string original =
        "; bench 3 instrument\r\n[COM Setting]\r\nPort=/dev/ttyUSB0\r\nBaudRate = 57600 ; fast\r\n\r\n"
        "[Programmer]\r\nChip=24C02\r\n";
    ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), original));
    ASSERT_FALSE(profile.WriteString("Programmer", "Chip", "93C46 (8 bit)"));
    std::string expected = original;
    expected.replace(expected.find("24C02"), 5, "93C46 (8 bit)");
    EXPECT_EQ(fileio::ReadWholeFile(profile.File()), expected);
    EXPECT_EQ(profile.GetInt("COM Setting", "BaudRate", 0), 57600);
}

// The user is told which file: the system's text alone ("Permission denied") named none.
TEST_F(ProfileTest, UnwritableLocationIsAnErrorValueWhoseTextNamesTheFile) {
    const CProfile profile(m_folder / "no such folder" / "meter.ini");
    const std::error_code error = profile.WriteString("COM Setting", "Port", "COM2");
    ASSERT_TRUE(error);
    const std::string text = profile.WriteFailureText(error);
    EXPECT_NE(text.find(error.message()), std::string::npos) << text;
    EXPECT_NE(text.find(profile.File().string()), std::string::npos) << text;
}

TEST_F(ProfileTest, UnreadableExistingFileIsNotOverwritten) {
    // A folder where the file should be cannot be read as a file; writing must not replace it.
    const CProfile profile(m_folder / "meter.ini");
    fs::create_directory(profile.File());
    EXPECT_TRUE(profile.WriteString("COM Setting", "Port", "COM2"));
    EXPECT_TRUE(fs::is_directory(profile.File()));
}

// A named pipe given as meter.ini blocked the program before its window appeared: opening a pipe waits for
// its other end. It is a settings file that cannot be read: defaults are used and it is never written
// over. The steps run in a child that is killed after a while, so that a regression fails instead of
// hanging the suite.
TEST_F(ProfileTest, NamedPipeIsAnUnreadableSettingsFile) {
    const CProfile profile(m_folder / "meter.ini");
    ASSERT_EQ(::mkfifo(profile.File().c_str(), 0644), 0);
    const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
        const std::string port = profile.GetString("COM Setting", "Port", "COM1");
        const std::error_code written = profile.WriteString("COM Setting", "Port", "COM2");
        return port + "|" + (written ? written.message() : "written");
    });
    ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished) << "blocked or crashed";
    EXPECT_EQ(outcome.text, "COM1|" + std::error_code(fileio::FileError::NotRegularFile).message());
    EXPECT_EQ(fs::status(profile.File()).type(), fs::file_type::fifo);
}

// A 100 MB meter.ini once took minutes and gigabytes to open the window: the whole file was read and split
// again for every key. Beyond the limit it gives the defaults, is reported, and is never written.
TEST_F(ProfileTest, FileBeyondTheSizeLimitGivesDefaultsIsReportedAndIsLeftAlone) {
    const CProfile profile(m_folder / "meter.ini");
    std::string content = "[COM Setting]\nPort=COM2\n[Padding]\n";
    content.resize(settings::kMaxSettingsFileBytes, ';');
    ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), content));
    EXPECT_EQ(profile.GetString("COM Setting", "Port", "COM1"), "COM2");  // the limit itself is read
    EXPECT_EQ(profile.ReadProblem(), "");

    content.push_back(';');
    ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), content));
    EXPECT_EQ(profile.Read().GetString("COM Setting", "Port", "COM1"), "COM1");
    const std::string problem = profile.ReadProblem();
    EXPECT_NE(problem.find(profile.File().string()), std::string::npos) << problem;
    EXPECT_NE(problem.find("larger than 1 MiB"), std::string::npos) << problem;
    const std::error_code written = profile.WriteString("COM Setting", "Port", "COM3");
    EXPECT_EQ(written, fileio::FileError::TooLarge);
    EXPECT_EQ(profile.WriteFailureText(written), "");  // told once, by ReadProblem
    EXPECT_EQ(fileio::ReadWholeFile(profile.File()), content);
}

// A page's save is one read and one write, and its keys land as separate writes would put them.
TEST_F(ProfileTest, WriteValuesSetsEveryKeyInOneWrite) {
    const CProfile profile(m_folder / "meter.ini");
    ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), "[Counter]\nType=1\n"));
    const settings::ProfileValue values[] = {
        {"Counter", "Type", "7"}, {"Counter", "Input", "2"}, {"Afm", "Marker", "5"}, {"Counter", "Type", "8"}};
    ASSERT_FALSE(profile.WriteValues(values));
    EXPECT_EQ(fileio::ReadWholeFile(profile.File()), "[Counter]\nType=8\nInput=2\n[Afm]\nMarker=5\n");
    const settings::CProfileValues read = profile.Read();
    EXPECT_EQ(read.GetInt("counter", "type", 0), 8);
    EXPECT_EQ(read.GetInt("Afm", "Marker", 0), 5);
}

// Some editors start a UTF-8 file with a byte-order mark. It was read as part of the first section's name,
// so that section (the port) was silently lost; a save must keep the mark, as the file's editor wrote it.
TEST_F(ProfileTest, Utf8ByteOrderMarkIsSkippedOnReadAndKeptOnSave) {
    const CProfile profile(m_folder / "meter.ini");
    const std::string mark = "\xEF\xBB\xBF";
    ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), mark + "[COM Setting]\r\nPort=COM2\r\n"));
    EXPECT_EQ(profile.GetString("COM Setting", "Port", "COM1"), "COM2");
    ASSERT_FALSE(profile.WriteString("COM Setting", "Port", "COM3"));
    ASSERT_FALSE(profile.WriteInt("Counter", "Type", 7));
    EXPECT_EQ(fileio::ReadWholeFile(profile.File()), mark + "[COM Setting]\r\nPort=COM3\r\n[Counter]\r\nType=7\r\n");
}

// A settings file that cannot be written was reported as the window opened and again, modally, by every
// page's save up to the close. It is told once, whichever comes first, by the profile and all its copies.
TEST_F(ProfileTest, AWriteProblemIsToldOnceARun) {
    // Read as a missing file (the defaults, no fault), but its folder is not there to write to.
    const CProfile profile(m_folder / "no such folder" / "meter.ini");
    EXPECT_EQ(profile.ReadProblem(), "");
    const CProfile pageCopy = profile;
    const std::string problem = profile.StartProblem();
    EXPECT_EQ(problem.rfind("Cannot write settings file " + profile.File().string() + ": " + std::strerror(ENOENT), 0),
              0u)
        << problem;
    const std::error_code written = pageCopy.WriteInt("Counter", "Type", 7);
    ASSERT_TRUE(written);
    EXPECT_EQ(pageCopy.WriteFailureText(written), "");

    // Not known at the start (the folder went away since): the first failure is told, the next is not.
    const CProfile later(m_folder / "gone" / "meter.ini");
    fs::create_directory(m_folder / "gone");
    EXPECT_EQ(later.StartProblem(), "");
    fs::remove(m_folder / "gone");
    const std::error_code first = later.WriteInt("Counter", "Type", 7);
    ASSERT_TRUE(first);
    EXPECT_NE(CProfile(later).WriteFailureText(first), "");
    EXPECT_EQ(later.WriteFailureText(later.WriteInt("Counter", "Type", 8)), "");

    // A file that may be written, in a folder that may be written, is no problem.
    EXPECT_EQ(CProfile(m_folder / "meter.ini").StartProblem(), "");
}

// A read-only file in a read-only folder: root may write anything, so the check runs as another user.
TEST_F(ProfileTest, AReadOnlyFileInAReadOnlyFolderIsAWriteProblem) {
    const CProfile profile(m_folder / "meter.ini");
    ASSERT_FALSE(profile.WriteString("COM Setting", "Port", "COM2"));
    ASSERT_EQ(::chmod(profile.File().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(m_folder.c_str(), 0555), 0);
    const testsupport::ChildOutcome outcome = testsupport::RunInChild(
        [&] { return profile.GetString("COM Setting", "Port", "") + "|" + profile.StartProblem(); },
        testsupport::ChildIdentity::Unprivileged);
    ASSERT_EQ(::chmod(m_folder.c_str(), 0755), 0);
    if (outcome.status == testsupport::ChildOutcome::Status::CannotDropPrivileges) GTEST_SKIP() << "cannot drop root";
    ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished);
    EXPECT_EQ(outcome.text, "COM2|Cannot write settings file " + profile.File().string() + ": " +
                                std::strerror(EACCES) + ". Settings changed in this run will not be kept.");
}

// UTF-16 code units with the byte-order mark, in either byte order.
std::string Utf16(std::u16string_view units, bool littleEndian) {
    std::string bytes;
    for (const char16_t unit : std::u16string(u"\uFEFF") + std::u16string(units)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes.push_back(littleEndian ? low : high);
        bytes.push_back(littleEndian ? high : low);
    }
    return bytes;
}

// A settings file saved as UTF-16 was ignored, and then plain bytes were appended to it. It is read in its
// encoding and written back in it, with its mark; characters beyond ASCII (one of them a surrogate pair)
// survive.
TEST_F(ProfileTest, Utf16FileIsReadAndWrittenInItsOwnEncoding) {
    const CProfile profile(m_folder / "meter.ini");
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "FF FE" : "FE FF");
        ASSERT_FALSE(fileio::WriteFileAtomically(
            profile.File(), Utf16(u"[COM Setting]\r\nPort=COM2\r\nName=Pr\u00FCf \U0001D11E\r\n", little)));
        EXPECT_EQ(profile.GetString("COM Setting", "Port", "COM1"), "COM2");
        EXPECT_EQ(profile.GetString("COM Setting", "Name", ""), "Pr\xC3\xBC" "f \xF0\x9D\x84\x9E");

        const settings::ProfileValue values[] = {{"COM Setting", "Port", "COM3"}, {"Counter", "Type", "7"}};
        ASSERT_FALSE(profile.WriteValues(values));
        EXPECT_EQ(fileio::ReadWholeFile(profile.File()),
                  Utf16(u"[COM Setting]\r\nPort=COM3\r\nName=Pr\u00FCf \U0001D11E\r\n[Counter]\r\nType=7\r\n", little));
    }

    // Not valid UTF-16 (a high surrogate alone, an odd byte): defaults, and never written over.
    for (const std::string& broken : {Utf16(u"[COM Setting]\nPort=COM2\n\xD834", true), Utf16(u"[S]", false) + "x"}) {
        ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), broken));
        EXPECT_EQ(profile.GetString("COM Setting", "Port", "COM1"), "COM1");
        EXPECT_NE(profile.ReadProblem(), "");
        EXPECT_TRUE(profile.WriteString("COM Setting", "Port", "COM3"));
        EXPECT_EQ(fileio::ReadWholeFile(profile.File()), broken);
    }
}

// A program copied to another folder, under another name, keeps its settings beside itself.
TEST(ProfileLocation, FollowsTheExecutableWhereverItIsCopied) {
    testsupport::TempFolder folder;
    for (const char* name : {"meter", "mymeter"}) {
        const fs::path copy = folder / name;
        fs::copy_file(SETTINGS_PROBE, copy, fs::copy_options::overwrite_existing);
        const std::string command = copy.string() + " > " + (folder / "out.txt").string();
        for (int run = 0; run < 2; ++run) ASSERT_EQ(std::system(command.c_str()), 0);
        const fs::path settingsFile = copy.string() + ".ini";
        EXPECT_EQ(fileio::ReadWholeFile(folder / "out.txt"), settingsFile.string() + "\n");
        EXPECT_EQ(CProfile(settingsFile).GetInt("Probe", "Runs", 0), 2) << name;
    }
}

}  // namespace
