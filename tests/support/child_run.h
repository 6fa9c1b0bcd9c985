#pragma once

// Runs a step in a child process and hands back the text that the step returns.
//
// A step that does not finish in time is killed, so that a regression that blocks (opening a named pipe
// waits for its other end, for ever) fails its test instead of stalling the suite. A step may also run
// as an unprivileged user: tests run as root in CI, and root passes every permission check, so a
// refusal by the file system can only be seen after giving that up.
//
// The step runs in a copy of the test process: it must not use the test framework's assertions (the
// parent checks what it returns), and the child ends without running destructors.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace testsupport {

enum class ChildIdentity {
    Same,          // the test's own user
    Unprivileged,  // the test's own user, or "nobody" when the test runs as root
};

struct ChildUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The user that an unprivileged step runs as; files it must be able to write are given to this user.
[[nodiscard]] inline ChildUser UnprivilegedUser() {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() != 0) return {::geteuid(), ::getegid()};
    return {kNobody, kNobody};
}

struct ChildOutcome {
    enum class Status {
        Finished,                // `text` is what the step returned
        TimedOut,                // the step was still running at the limit and was killed
        CannotDropPrivileges,    // root could not become the unprivileged user here
        Failed,                  // the child ended otherwise (a crash)
    };
    Status status = Status::Failed;
    std::string text;
};

inline void PrintTo(ChildOutcome::Status status, std::ostream* out) {
    switch (status) {
    case ChildOutcome::Status::Finished: *out << "finished"; return;
    case ChildOutcome::Status::TimedOut: *out << "still running at the time limit (killed)"; return;
    case ChildOutcome::Status::CannotDropPrivileges: *out << "could not drop root's privileges"; return;
    case ChildOutcome::Status::Failed: *out << "crashed"; return;
    }
}

[[nodiscard]] inline ChildOutcome RunInChild(const std::function<std::string()>& step,
                                             ChildIdentity identity = ChildIdentity::Same,
                                             std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    constexpr int kCannotDropPrivileges = 3;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {};
    }
    if (child == 0) {
        ::close(channel[0]);
        if (identity == ChildIdentity::Unprivileged && ::geteuid() == 0) {
            const ChildUser user = UnprivilegedUser();
            if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
                ::_exit(kCannotDropPrivileges);
        }
        const std::string text = step();
        std::string_view left = text;
        while (!left.empty()) {
            const ssize_t written = ::write(channel[1], left.data(), left.size());
            if (written <= 0) ::_exit(1);
            left.remove_prefix(static_cast<size_t>(written));
        }
        ::_exit(0);
    }

    ::close(channel[1]);
    ChildOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{channel[0], POLLIN, 0};
        const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            timedOut = polled == 0;
            break;
        }
        char chunk[4096];
        const ssize_t got = ::read(channel[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        outcome.text.append(chunk, static_cast<size_t>(got));
    }
    ::close(channel[0]);
    if (timedOut) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        outcome.status = ChildOutcome::Status::TimedOut;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.status = ChildOutcome::Status::Finished;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropPrivileges) {
        outcome.status = ChildOutcome::Status::CannotDropPrivileges;
    } else {
        outcome.status = ChildOutcome::Status::Failed;
    }
    return outcome;
}

}  // namespace testsupport
