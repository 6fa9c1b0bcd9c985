#pragma once

// Steps run in several child processes that start at the same moment, as stations of a line started
// together; what each step writes to its channel is handed back. The steps run in copies of the test
// process: they must not use the test framework's assertions, and a child ends without running destructors.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Runs `step(index, out)` in `count` child processes that start at the same moment, and hands back what
// each wrote to `out`. With `killAfter`, child `index` is killed (SIGKILL) that long after the start.
inline std::vector<std::string> RunTogether(int count, const std::function<void(int, int)>& step,
                                            const std::function<std::chrono::milliseconds(int)>& killAfter = {}) {
    int gate[2];
    if (::pipe(gate) != 0) return {};
    std::vector<pid_t> children;
    std::vector<int> outputs;
    for (int index = 0; index < count; ++index) {
        int channel[2];
        if (::pipe(channel) != 0) break;
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(60);  // a child that hangs must not hang the suite
            ::close(gate[1]);
            ::close(channel[0]);
            char byte;
            while (::read(gate[0], &byte, 1) < 0) {
            }
            step(index, channel[1]);
            ::_exit(0);
        }
        ::close(channel[1]);
        children.push_back(child);
        outputs.push_back(channel[0]);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    if (killAfter) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t index = 0; index < children.size(); ++index) {
            std::this_thread::sleep_until(start + killAfter(static_cast<int>(index)));
            ::kill(children[index], SIGKILL);
        }
    }
    std::vector<std::string> texts;
    for (const int fd : outputs) {
        std::string text;
        char chunk[4096];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;)
            if (got > 0) text.append(chunk, static_cast<std::size_t>(got));
        ::close(fd);
        texts.push_back(text);
    }
    for (const pid_t child : children) ::waitpid(child, nullptr, 0);
    return texts;
}

// Writes `text` to a step's channel.
inline void Report(int out, const std::string& text) {
    if (::write(out, text.data(), text.size()) < 0) ::_exit(2);
}

}  // namespace testsupport
