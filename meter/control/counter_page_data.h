#pragma once

// The counter page's data without a window: the gate and input chosen, the latest reading and the run's
// series. The command line measures with it; a window could show it.

// Project
#include "control/protocol_host.h"
#include "counter/counter_reading.h"
#include "counter/reading_series.h"

// Standard
#include <functional>
#include <optional>

namespace control {

class CCounterPageData final : public ICounterPageData {
public:
    explicit CCounterPageData(counter::CounterChoices choices) : m_choices(choices), m_series(choices) {}

    // The next set-up measures with these; the series starts again when they differ from its own.
    void SetChoices(counter::CounterChoices choices);
    [[nodiscard]] counter::CounterChoices Choices() const { return m_choices; }
    // Called with each reading as it comes in, with the gate and input it was measured with.
    void OnReading(std::function<void(const counter::CounterReading&)> show) { m_show = std::move(show); }

    [[nodiscard]] const std::optional<counter::CounterReading>& Latest() const { return m_latest; }
    [[nodiscard]] const counter::CReadingSeries& Series() const { return m_series; }

    [[nodiscard]] int GateIndex() const override { return m_choices.gateIndex; }
    [[nodiscard]] int InputIndex() const override { return m_choices.inputIndex; }
    void StoreCount(std::span<const std::uint8_t, 3> countBytes, std::uint8_t gateIndex,
                    std::uint8_t inputIndex) override;
    void ShowFrequency() override;

private:
    counter::CounterChoices m_choices;
    counter::CReadingSeries m_series;
    std::optional<counter::CounterReading> m_latest;
    std::function<void(const counter::CounterReading&)> m_show;
};

}  // namespace control
