/*
 * Carries a count into the latest reading, the series and an open log, in that order, and then to
 * the listener. A log that fails is closed and reported, and the count still reaches the listener.
 * StoreCount, StartLog and Pause share m_bPauseMarked, which keeps repeated pauses to one mark.
 */
#include "session/counter_model.h"

// Project
#include "protocol/reply_payloads.h"

// Standard
#include <chrono>

namespace session {

void CCounterModel::SetChoices(counter::CounterChoices choices) {
    m_choices = choices;
    if (m_series.Choices() != choices) m_series.Restart(choices);
}

void CCounterModel::StoreCount(std::span<const std::uint8_t, 3> countBytes, std::uint8_t gateIndex,
                               std::uint8_t inputIndex) {
    // Labelled with the gate and input passed in, as m_choices may have changed since the
    // measurement.
    m_latest = counter::CounterReading{std::chrono::system_clock::now(), protocol::CountFromBytes(countBytes),
                                       {gateIndex, inputIndex}};
    const bool inSeries = m_series.Add(*m_latest);
    if (m_log.IsOpen()) {
        if (const std::error_code error = m_log.Append(*m_latest)) {
            LogFailed(error);
        } else {
            m_bPauseMarked = false;
        }
    }
    if (m_countStored) m_countStored(*m_latest, inSeries);
}

void CCounterModel::ShowFrequency() {
    if (m_latest && m_showFrequency) m_showFrequency(*m_latest);
}

std::error_code CCounterModel::StartLog(const std::filesystem::path& path) {
    const std::error_code error = m_log.Open(path);
    m_bPauseMarked = false;
    TellLogChanged();
    return error;
}

void CCounterModel::StopLog() {
    m_log.Close();
    TellLogChanged();
}

void CCounterModel::Pause() {
    m_series.Pause();
    // Tested after the series has paused, so the statistics skip the gap even with no log open.
    if (!m_log.IsOpen() || m_bPauseMarked) return;
    if (const std::error_code error = m_log.AppendPause(std::chrono::system_clock::now())) {
        LogFailed(error);
        return;
    }
    m_bPauseMarked = true;
}

void CCounterModel::LogFailed(std::error_code error) {
    // Copied before StopLog closes the log, so the listener gets the path whatever closing does to
    // it.
    const std::filesystem::path path = m_log.Path();
    StopLog();
    if (m_logFailure) m_logFailure(path, error);
}

void CCounterModel::TellLogChanged() const {
    if (m_logChanged) m_logChanged();
}

}  // namespace session
