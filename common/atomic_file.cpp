#include "common/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace fileio {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// Writes everything, retrying after interruptions and short writes.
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

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::error_code* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = LastError();
        return std::nullopt;
    }
    std::string content;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (error) *error = LastError();
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

std::error_code WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                    const std::function<void()>& beforeRename) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    const int fd = ::mkstemp(name.data());
    if (fd < 0) return LastError();

    // Keep the permissions of the file being replaced; a new file gets the usual 0666 less the umask.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    std::error_code result;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, content) || ::fsync(fd) != 0) result = LastError();
    if (::close(fd) != 0 && !result) result = LastError();
    if (!result) {
        if (beforeRename) beforeRename();
        if (::rename(name.data(), path.c_str()) != 0) result = LastError();
    }
    if (result) {
        ::unlink(name.data());
        return result;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace fileio
