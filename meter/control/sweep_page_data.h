#pragma once

// The frequency-response page's data without a window: the sweep settings and the latest sweep. The
// command line sweeps with it; a window could show it.

// Project
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "control/protocol_host.h"

// Standard
#include <functional>

namespace control {

class CSweepPageData final : public ISweepPageData {
public:
    explicit CSweepPageData(afm::CSweepSettings settings) : m_settings(std::move(settings)) {}

    [[nodiscard]] const afm::CSweepSettings& Settings() const { return m_settings; }
    [[nodiscard]] const afm::CSweepData& Data() const { return m_data; }
    // Called after each complete sweep.
    void OnSweep(std::function<void()> show) { m_show = std::move(show); }

    [[nodiscard]] std::array<std::uint8_t, 8> SweepParameterBytes() const override {
        return m_settings.SweepParameterBytes();
    }
    void StoreBlock(std::span<const std::uint8_t> samples) override;
    void DrawResponse() override;

private:
    afm::CSweepSettings m_settings;
    afm::CSweepData m_data;
    bool m_bHasBlock = false;
    std::function<void()> m_show;
};

}  // namespace control
