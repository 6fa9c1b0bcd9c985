#pragma once

// Lines typed on standard input, read on the event loop so that the link and Ctrl+C are still served
// while the program waits for the user.

// Qt
#include <QObject>

// Standard
#include <functional>
#include <optional>
#include <string>

class QSocketNotifier;

namespace metercli {

class CStdinLines final : public QObject {
public:
    CStdinLines();
    ~CStdinLines() override;
    CStdinLines(const CStdinLines&) = delete;
    CStdinLines& operator=(const CStdinLines&) = delete;

    // `answer` gets the next line without its end, or nothing at the end of the input; once.
    void AskForLine(std::function<void(std::optional<std::string>)> answer);

private:
    void ReadWaiting();
    void Answer(std::optional<std::string> line);

    QSocketNotifier* m_pNotifier = nullptr;
    std::string m_strPending;
    bool m_bEnded = false;
    std::function<void(std::optional<std::string>)> m_answer;
};

}  // namespace metercli
