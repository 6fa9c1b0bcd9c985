/*
 * Keeps the last sweep, feeds its volts to the averager while a hold mode is on, and makes from
 * both the trace to show or to store as reference. The live trace is built on request, while the
 * reference is kept as a finished trace with its CSV.
 */
#include "afm/analysis_state.h"

// Project
#include "afm/sweep_csv.h"

// Standard
#include <algorithm>
#include <cmath>
#include <utility>

namespace afm {

void CAnalysisState::AddSweep(const CSweepData& data, const CSweepSettings& settings) {
    const auto words = settings.SweepParameterBytes();
    // Compared before m_sweepWords is overwritten below; the first sweep has nothing to compare
    // with.
    if (m_bHasSweep && words != m_sweepWords) m_averager.Reset();
    m_sweepWords = words;
    m_lastData = data;
    m_lastSettings = settings;
    m_bHasSweep = true;
    if (m_averager.Mode() == HoldMode::Off) return;
    m_volts.resize(CSweepData::POINTS);
    for (std::size_t i = 0; i < CSweepData::POINTS; ++i) m_volts[i] = CSweepData::SampleVolts(data.RawSample(i));
    m_averager.Add(m_volts);
}

SweepTrace CAnalysisState::ShownTrace() const {
    SweepTrace trace = TraceOf(m_lastData, m_lastSettings);
    const auto result = m_averager.Result();
    // With no averaged result of matching length, the last sweep's own volts are shown.
    if (m_averager.Mode() != HoldMode::Off && result.size() == trace.volts.size())
        trace.volts.assign(result.begin(), result.end());
    return trace;
}

void CAnalysisState::SetHold(HoldMode mode, int count) {
    // Setting the same mode and count again leaves the averager untouched.
    if (mode != m_averager.Mode() || count != m_averager.Count()) m_averager.SetMode(mode, count);
}

void CAnalysisState::StoreShownAsReference(std::string origin) {
    CSweepData data = m_lastData;
    const auto result = m_averager.Result();
    if (m_averager.Mode() != HoldMode::Off && result.size() == CSweepData::POINTS) {
        std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
        for (std::size_t i = 0; i < CSweepData::POINTS; ++i) {
            // Volts back to the sample they stand for: full scale 1023 is 5 V.
            const long sample = std::clamp(std::lround(result[i] * 1023.0 / 5.0), 0L, 0xFFFFL);
            // Low byte first: 2.5 V gives 511.5, rounded to 512, stored as 0x00, 0x02. The clamp
            // keeps the sample within these two bytes.
            block[2 * i] = static_cast<std::uint8_t>(sample);
            block[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
        }
        data.StoreBlock(block);
    }
    // Trace and CSV are both made from `data`, so they carry the same rounding.
    SetReference(TraceOf(data, m_lastSettings), FormatSweepCsv(data, m_lastSettings), std::move(origin));
}

void CAnalysisState::SetReference(SweepTrace trace, std::string csv, std::string origin) {
    m_reference = std::move(trace);
    m_referenceCsv = std::move(csv);
    m_referenceOrigin = std::move(origin);
}

}  // namespace afm
