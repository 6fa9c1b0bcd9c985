#pragma once

// What the analysis window works on and what the user owns there: the last sweep with its settings, the
// averaging or hold over the sweeps, the stored reference and how the levels are shown. It is part of the
// sweep model, which the main window keeps for as long as it lives, as it keeps the programmer page's chip
// image: closing the analysis window, or showing another page and coming back, loses neither the reference
// nor the averaging.
//
// The page hands it each block only while the analysis window is open; nothing is done for a closed one.

// Project
#include "afm/analysis_view.h"
#include "afm/sweep_averager.h"
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "afm/sweep_trace.h"

// Standard
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace afm {

class CAnalysisState {
public:
    // A block as the page stored it. Averaging and hold start again when the sweep's frequencies change:
    // a hold over two sets of frequencies would mix two axes.
    void AddSweep(const CSweepData& data, const CSweepSettings& settings);
    [[nodiscard]] bool HasSweep() const { return m_bHasSweep; }
    // The live sweep as shown: the last one, or the average or hold, at the last sweep's frequencies.
    // Made when asked (once a frame), not for each block.
    [[nodiscard]] SweepTrace ShownTrace() const;
    [[nodiscard]] const CSweepData& LastData() const { return m_lastData; }
    [[nodiscard]] const CSweepSettings& LastSettings() const { return m_lastSettings; }

    void SetHold(HoldMode mode, int count);
    void ResetHold() { m_averager.Reset(); }
    [[nodiscard]] const CSweepAverager& Averager() const { return m_averager; }

    // The sweep as shown becomes the reference, with the last sweep's settings. An average or hold is kept
    // in whole samples, as the page's CSV holds it, so that the reference saved is the reference drawn.
    void StoreShownAsReference(std::string origin);
    // A reference read from the page's CSV `csv`.
    void SetReference(SweepTrace trace, std::string csv, std::string origin);
    [[nodiscard]] const std::optional<SweepTrace>& Reference() const { return m_reference; }
    // The reference in the page's CSV, for saving it.
    [[nodiscard]] const std::string& ReferenceCsv() const { return m_referenceCsv; }
    // Where it came from: "stored at 10:42:07", a file's name.
    [[nodiscard]] const std::string& ReferenceOrigin() const { return m_referenceOrigin; }

    bool showDifference = false;
    LevelScale scale = LevelScale::Db;

private:
    CSweepData m_lastData;
    CSweepSettings m_lastSettings;
    bool m_bHasSweep = false;
    std::array<std::uint8_t, protocol::SWEEP_PARAMETER_BYTES> m_sweepWords{};
    CSweepAverager m_averager;
    std::vector<double> m_volts;
    std::optional<SweepTrace> m_reference;
    std::string m_referenceCsv;
    std::string m_referenceOrigin;
};

}  // namespace afm
