/*
 * Tries to open a number source on a database that cannot be reached and checks the error it
 * gives: no source comes back, the text names host, database and user, and the password is nowhere
 * in it. The cases spell the same target as a URI or as keywords, and the last is malformed on
 * purpose.
 */
#include "production/serial_numbers.h"

// Project
#include "support/temp_folder.h"

// Standard
#include <string>

#include <gtest/gtest.h>

namespace production {
namespace {

const SerialSpec kSerial{0x10, 4, 5000, 7, SerialFormat::LittleEndian};
constexpr std::string_view kPassword = "s3cret-word";

TEST(DatabaseNumbers, AnUnreachableDatabaseIsNamedWithoutItsPassword) {
    testsupport::TempFolder folder;
    // libpq takes a host that begins with a slash as the folder of a Unix-domain socket, so a
    // missing folder fails at once, without a network.
    const std::string missing = (folder / "no-server").string();
    const std::string named = "(host=" + missing + " dbname=line user=meter) cannot be reached: ";
    const std::string pw(kPassword);
    const struct Case {
        std::string connection;
        std::string error;
    } cases[] = {
        {"postgresql://meter:" + pw + "@/line?host=" + missing, named},
        {"host=" + missing + " dbname=line user=meter password=" + pw, named},
        {"postgresql:///line?user=meter&password=" + pw + "&host=" + missing, named},
        {"host=" + missing + " password='" + pw + " x' dbname=line user=meter", named},
        // Not read by libpq at all: its reason would quote the piece after the password.
        {"host=" + missing + " password=" + pw + " word dbname=line", "--serial-db: not a PostgreSQL connection"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.connection);
        const OpenedNumbers opened = OpenDatabaseNumbers(test.connection, kSerial, std::nullopt);
        EXPECT_FALSE(opened.numbers);
        EXPECT_NE(opened.error.find(test.error), std::string::npos) << opened.error;
        EXPECT_EQ(opened.error.find(kPassword), std::string::npos) << opened.error;
    }
}

}  // namespace
}  // namespace production
