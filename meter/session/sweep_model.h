#pragma once

// The sweep as the user has it for the whole run: its settings (the bytes of the start and step words, the
// multiplier, the plot's gain and the marker), the latest sweep and whether it is the instrument's or the
// start-up curve, and the analysis state (reference, averaging). The state machine reads the words from it
// and hands it each block; its view (the AFM page, meter-cli's sweep job) is told through callbacks and
// shows what it holds. The instrument session keeps one for as long as it lives (the main window's for the
// whole run), so what the user set up in the analysis outlives the AFM page.

// Project
#include "afm/analysis_state.h"
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "session/protocol_host.h"
#include "protocol/protocol.h"
#include "settings/profile.h"

// Standard
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

namespace session {

// The two tuning words whose bytes the user steps one at a time.
enum class SweepWord { Start, Step };

class CSweepModel final : public control::ISweepPageData {
public:
    CSweepModel() = default;
    explicit CSweepModel(afm::CSweepSettings settings) : m_settings(std::move(settings)) {}
    CSweepModel(const CSweepModel&) = delete;
    CSweepModel& operator=(const CSweepModel&) = delete;

    [[nodiscard]] const afm::CSweepSettings& Settings() const { return m_settings; }
    void SetSettings(afm::CSweepSettings settings) { m_settings = std::move(settings); }
    // Section "Afm" of the settings file: the AFM page reads it when it is made and writes it when it goes,
    // so that a page made anew starts from what the file says.
    void LoadSettings(const settings::CProfile& profile);
    [[nodiscard]] std::error_code SaveSettings(const settings::CProfile& profile) const;
    // Byte `index` of a word, the most significant first. Each byte is a number of its own: nothing carries
    // into its neighbours.
    [[nodiscard]] std::uint8_t WordByte(SweepWord word, std::size_t index) const;
    void SetWordByte(SweepWord word, std::size_t index, std::uint8_t value);
    // The start and step words of `settings`; the rest stays as it is.
    void SetWords(const afm::CSweepSettings& settings);
    // Both words from frequencies in hertz; when refused, nothing changes and the message says why.
    [[nodiscard]] std::optional<std::string> SetFromHz(std::uint32_t startHz, std::uint32_t deviationHz);
    void SetGain(double gain) { m_settings.gain = gain; }
    void SetMarker(std::uint16_t point) { m_settings.marker = point; }

    [[nodiscard]] const afm::CSweepData& Data() const { return m_data; }
    // The latest sweep is a block from the instrument, not the start-up curve.
    [[nodiscard]] bool HasBlock() const { return m_bHasBlock; }
    // The start-up curve in place of the latest sweep, as a page made anew shows it.
    void FillDemoCurve();

    [[nodiscard]] afm::CAnalysisState& Analysis() { return m_analysis; }
    [[nodiscard]] const afm::CAnalysisState& Analysis() const { return m_analysis; }

    // The view: told after each block is stored, and when the state machine has the sweep drawn. One view at
    // a time; a view that goes away sets both back to empty.
    void OnBlock(std::function<void()> stored) { m_blockStored = std::move(stored); }
    void OnDraw(std::function<void()> draw) { m_draw = std::move(draw); }

    // control::ISweepPageData. A reply of other than SWEEP_REPLY_BYTES bytes is no sweep and is dropped.
    [[nodiscard]] std::array<std::uint8_t, protocol::SWEEP_PARAMETER_BYTES> SweepParameterBytes() const override;
    void StoreBlock(std::span<const std::uint8_t> samples) override;
    void DrawResponse() override;

private:
    afm::CSweepSettings m_settings;
    afm::CSweepData m_data;
    bool m_bHasBlock = false;
    afm::CAnalysisState m_analysis;
    std::function<void()> m_blockStored;
    std::function<void()> m_draw;
};

}  // namespace session
