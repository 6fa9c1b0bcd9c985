#pragma once

// The counter as the user has it for the whole run, whichever view shows it: the gate and input chosen,
// the latest reading with the choices it was measured with, the run's series and statistics, and the log.
// The FREQ page shows it and calls its operations; the page comes and goes on the page buttons, the model
// stays. While no view has the counter read (another page is shown) no counts come: the log gets a pause
// mark and the statistics take no step across the gap, and both go on when counts come again.
//
// Views hear of changes through plain callbacks; one of each is kept, set by the view that shows the
// model now (and cleared by it when it goes).

// Project
#include "session/protocol_host.h"
#include "counter/counter_reading.h"
#include "counter/reading_log.h"
#include "counter/reading_series.h"

// Standard
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <system_error>

namespace session {

class CCounterModel final : public control::ICounterPageData {
public:
    explicit CCounterModel(counter::CounterChoices choices = {}) : m_choices(choices), m_series(choices) {}

    // The next set-up measures with these; a change of gate or input starts a new run of statistics.
    void SetChoices(counter::CounterChoices choices);
    [[nodiscard]] counter::CounterChoices Choices() const { return m_choices; }

    // None before the first count of the run of the program.
    [[nodiscard]] const std::optional<counter::CounterReading>& Latest() const { return m_latest; }
    [[nodiscard]] const counter::CReadingSeries& Series() const { return m_series; }

    // Appends every reading to `path` from now on (see counter::CReadingLog); the error when it cannot be
    // opened, and then no log runs.
    [[nodiscard]] std::error_code StartLog(const std::filesystem::path& path);
    void StopLog();
    [[nodiscard]] bool IsLogging() const { return m_log.IsOpen(); }
    [[nodiscard]] const std::filesystem::path& LogPath() const { return m_log.Path(); }

    // The counter is no longer read (the view that had it read has gone): a running log gets a pause mark,
    // once however often it is paused before the next reading, and the statistics skip the gap.
    void Pause();

    // A count has been stored: it is the latest and has been logged; `inSeries` tells whether the run took it
    // (it was measured with the run's choices and gives a frequency).
    using CountListener = std::function<void(const counter::CounterReading& reading, bool inSeries)>;
    void OnCountStored(CountListener listener) { m_countStored = std::move(listener); }
    using ReadingListener = std::function<void(const counter::CounterReading&)>;
    // The state machine has handed on the latest reading to be shown.
    void OnShowFrequency(ReadingListener listener) { m_showFrequency = std::move(listener); }
    // The log started or stopped, by a call or by a failure.
    void OnLogChanged(std::function<void()> listener) { m_logChanged = std::move(listener); }
    // The log could not be written and has stopped, so that the counter goes on without it rather than
    // waiting on a full disk. This can happen with no view shown (the pause mark is written as the page
    // goes), so it is told to the model's owner, who can always reach the user.
    using LogFailureListener = std::function<void(const std::filesystem::path& path, std::error_code error)>;
    void OnLogFailure(LogFailureListener listener) { m_logFailure = std::move(listener); }

    // control::ICounterPageData: the state machine's view while the counter is being measured.
    [[nodiscard]] int GateIndex() const override { return m_choices.gateIndex; }
    [[nodiscard]] int InputIndex() const override { return m_choices.inputIndex; }
    void StoreCount(std::span<const std::uint8_t, 3> countBytes, std::uint8_t gateIndex,
                    std::uint8_t inputIndex) override;
    void ShowFrequency() override;

private:
    void LogFailed(std::error_code error);
    void TellLogChanged() const;

    counter::CounterChoices m_choices;
    counter::CReadingSeries m_series;
    std::optional<counter::CounterReading> m_latest;
    counter::CReadingLog m_log;
    // The log's last line is a pause mark.
    bool m_bPauseMarked = false;
    CountListener m_countStored;
    ReadingListener m_showFrequency;
    std::function<void()> m_logChanged;
    LogFailureListener m_logFailure;
};

}  // namespace session
