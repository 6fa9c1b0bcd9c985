#include "link/device_watch.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>

namespace commlink {
namespace {

// Whether the watch's descriptor becomes readable within `milliseconds`.
bool Told(const CDeviceWatch& watch, int milliseconds) {
    pollfd descriptor{watch.Descriptor(), POLLIN, 0};
    return ::poll(&descriptor, 1, milliseconds) == 1;
}

// A link made again as a program does it: a new link under another name, renamed into place.
void PointLink(const std::filesystem::path& link, const std::filesystem::path& target) {
    const std::filesystem::path fresh = link.string() + ".new";
    std::filesystem::create_symlink(target, fresh);
    std::filesystem::rename(fresh, link);
}

// The link that names the device is removed, and made again: the watch tells once it leads to a device
// again, and says nothing of whatever else the folder sees meanwhile.
TEST(DeviceWatch, TellsWhenTheLinkLeadsToADeviceAgain) {
    testsupport::TempFolder folder;
    const std::filesystem::path link = folder / "port";
    CDeviceWatch watch;
    ASSERT_GE(watch.Descriptor(), 0);
    ASSERT_TRUE(watch.Await(link.string()));
    EXPECT_TRUE(watch.Waiting());
    EXPECT_FALSE(Told(watch, 0));

    // Another name, and the link made to lead nowhere: told, but the device is not back.
    std::filesystem::create_directory(folder / "other");
    PointLink(link, folder / "gone");
    ASSERT_TRUE(Told(watch, 2000));
    EXPECT_FALSE(watch.TakeEvents());
    EXPECT_TRUE(watch.Waiting());
    EXPECT_FALSE(Told(watch, 0));

    // The new link is made, told of, and only then renamed into place.
    std::filesystem::create_symlink("/dev/null", folder / "port.new");
    ASSERT_TRUE(Told(watch, 2000));
    EXPECT_FALSE(watch.TakeEvents());
    std::filesystem::rename(folder / "port.new", link);
    ASSERT_TRUE(Told(watch, 2000));
    EXPECT_TRUE(watch.TakeEvents());
    // Found, the watch has stopped: the folder's later changes wake nobody.
    EXPECT_FALSE(watch.Waiting());
    std::filesystem::remove(link);
    PointLink(link, "/dev/null");
    EXPECT_FALSE(Told(watch, 100));
}

}  // namespace
}  // namespace commlink
