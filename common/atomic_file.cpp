#include "common/atomic_file.h"

// standard
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

// system
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

namespace {

// The longest chain of symbolic links followed, as the kernel allows for one path.
constexpr int kMaxLinks = 40;
constexpr int kTemporaryNameAttempts = 100;

std::error_code LastError() { return {errno, std::generic_category()}; }


// Follows `path` through its chain of symbolic links to the file that a write must replace. `info` then
// describes that file and `exists` says whether there is one: a link may name a file that is yet to be
// made. A link that is replaced instead of followed would leave the real file stale.
std::error_code FollowLinks(std::filesystem::path& path, struct stat& info, bool& exists) {
    for (int hops = 0;; ++hops) {
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return LastError();
            // Whether its folder exists shows when the temporary file is made there.
            exists = false;
            return {};
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return {};
        }
        if (hops == kMaxLinks) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) return error;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

std::uint64_t RandomBits() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
    // Without the kernel's randomness the name only has to differ from the last one; O_EXCL keeps it safe.
    static std::atomic<std::uint64_t> counter{0};
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (now ^ (static_cast<std::uint64_t>(::getpid()) << 32)) + counter++ * 0x9E3779B97F4A7C15u;
}

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;

std::string TemporaryName(const std::string& name, std::string_view suffix) {
    return "." + name + "." + std::string(suffix);
}

// Whether `entry` is "<prefix>" followed by a suffix that CreateTemporary makes.
bool IsTemporaryOf(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + kSuffixLength || !entry.starts_with(prefix)) return false;
    entry.remove_prefix(prefix.size());
    return entry.find_first_not_of(kLetters) == std::string_view::npos;
}

// Creates ".<name>.XXXXXX" in `folder` with the permission bits `mode`, from which the kernel takes away
// the umask as for any new file.
std::error_code CreateTemporary(const std::filesystem::path& folder, const std::string& name, mode_t mode, int& fd,
                                std::string& temporary) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::uint64_t bits = RandomBits();
        std::string suffix(kSuffixLength, '\0');
        for (char& letter : suffix) {
            letter = kLetters[bits % kLetters.size()];
            bits /= kLetters.size();
        }
        temporary = (folder / TemporaryName(name, suffix)).string();
        fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST) return LastError();
            continue;
        }
        // Locked for as long as the save runs, so that another save's clean-up sees it is in use; the
        // kernel drops the lock when this process dies, which is what marks a file as abandoned.
        struct stat info {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) return {};
        // Taken for abandoned and removed by another save between the open and the lock: a fresh name.
        ::close(fd);
    }
    return std::make_error_code(std::errc::file_exists);
}

// Temporary files of `name` in `folder` that a killed or crashed save left behind, removed so that they do
// not pile up beside a file that is saved often. A file whose lock is held belongs to a save that is still
// running and stays. This is tidying: whatever fails here leaves the file where it is.
void RemoveAbandonedTemporaries(const std::filesystem::path& folder, const std::string& name) {
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    const int folderFd = ::dirfd(listing);
    const std::string prefix = TemporaryName(name, "");
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName = entry->d_name;
        if (!IsTemporaryOf(entryName, prefix)) continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // Still the same file under that name once locked: it was not renamed into place meanwhile.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

// The fallback for a folder that refuses a temporary file (a program installed in a folder that its user
// may not write to, a catalogue shared in a read-only folder) while the file itself may be written. This
// write is not crash-safe: a crash between the truncation and the flush leaves the file short. Refusing
// instead would lose every save for certain, which is worse; the file keeps its owner and permissions.
std::error_code WriteInPlace(const std::filesystem::path& path, std::string_view content) {
    // Should a pipe have taken the file's place since it was looked at, the open must not wait for a reader.
    RegularFile file;
    if (const std::error_code error = OpenRegularFile(path, O_WRONLY, file)) return error;
    std::error_code result;
    if (::ftruncate(file.fd, 0) != 0 || !WriteAll(file.fd, content) || ::fsync(file.fd) != 0) result = LastError();
    if (::close(file.fd) != 0 && !result) result = LastError();
    return result;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::error_code* error,
                                         std::uintmax_t maxBytes) {
    const auto fail = [error](std::error_code code) -> std::optional<std::string> {
        if (error) *error = code;
        return std::nullopt;
    };
    // Opening a pipe for reading waits until a writer comes, and opening a device can act on it.
    RegularFile file;
    if (const std::error_code error = OpenRegularFile(path, O_RDONLY, file, maxBytes)) return fail(error);
    const int fd = file.fd;
    std::string content;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            const std::error_code readError = LastError();
            ::close(fd);
            return fail(readError);
        }
        if (got == 0) break;
        content.append(chunk, static_cast<size_t>(got));
        if (content.size() > maxBytes) {
            ::close(fd);
            return fail(make_error_code(FileError::TooLarge));
        }
    }
    ::close(fd);
    return content;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
    std::filesystem::path target = path;
    struct stat info {};
    bool exists = false;
    if (FollowLinks(target, info, exists)) return path;
    return target;
}

std::error_code WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                    const std::function<void()>& beforeRename) {
    std::filesystem::path target = path;
    struct stat existing {};
    bool exists = false;
    if (const std::error_code error = FollowLinks(target, existing, exists)) return error;
    if (exists) {
        if (const std::error_code kind = KindError(existing.st_mode)) return kind;
    }

    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A new file is created with 0666 so that the kernel takes away the umask (and applies a default ACL of
    // the folder) as for any new file: the umask cannot be asked for without setting it, and setting it,
    // even for a moment, changes the files that other threads create meanwhile. A replacement starts
    // private and takes the old file's permission bits before it gets any content.
    int fd = -1;
    std::string temporary;
    if (const std::error_code error =
            CreateTemporary(folder, target.filename().string(), exists ? 0600 : 0666, fd, temporary)) {
        const bool refused = error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
        if (exists && refused) return WriteInPlace(target, content);
        return error;
    }

    std::error_code result;
    if ((exists && ::fchmod(fd, existing.st_mode & 07777) != 0) || !WriteAll(fd, content) || ::fsync(fd) != 0)
        result = LastError();
    // A second descriptor keeps the lock until the rename is done; the close of the first still reports
    // what a network file system only reports then.
    const int lockHolder = result ? -1 : ::dup(fd);
    if (!result && lockHolder < 0) result = LastError();
    if (::close(fd) != 0 && !result) result = LastError();
    if (!result) {
        if (beforeRename) beforeRename();
        if (::rename(temporary.c_str(), target.c_str()) != 0) result = LastError();
    }
    if (result) ::unlink(temporary.c_str());
    if (lockHolder >= 0) ::close(lockHolder);
    if (result) return result;
    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    RemoveAbandonedTemporaries(folder, target.filename().string());
    return {};
}

}  // namespace fileio
