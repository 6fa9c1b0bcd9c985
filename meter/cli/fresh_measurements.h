#pragma once

// The counter's readings and the sweeps as a SCPI client asks for them: one set up after the request, with
// the settings asked for, never one that was already on its way when the request came. The state machine
// asks the page for its choices as it sends each set-up, and the reply that follows is measured with
// those: the set-ups are counted, and a result counts from the first set-up after the request.

// Project
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "session/protocol_host.h"
#include "counter/counter_reading.h"

// Standard
#include <cstdint>
#include <functional>
#include <optional>

namespace metercli {

class CFreshCounter final : public control::ICounterPageData {
public:
    // `taken` receives the reading asked for, once per Want.
    explicit CFreshCounter(std::function<void(const counter::CounterReading&)> taken) : m_taken(std::move(taken)) {}

    void Want(counter::CounterChoices choices);
    // The request is given up (the link is lost): nothing more is handed on for it.
    void Forget() { m_bWanted = false; }

    [[nodiscard]] int GateIndex() const override;
    [[nodiscard]] int InputIndex() const override { return m_choices.inputIndex; }
    void StoreCount(std::span<const std::uint8_t, 3> countBytes, std::uint8_t gateIndex,
                    std::uint8_t inputIndex) override;
    void ShowFrequency() override {}

private:
    std::function<void(const counter::CounterReading&)> m_taken;
    counter::CounterChoices m_choices;
    mutable std::uint64_t m_nSetups = 0;
    std::uint64_t m_nWantedAfter = 0;
    bool m_bWanted = false;
};

class CFreshSweep final : public control::ISweepPageData {
public:
    explicit CFreshSweep(std::function<void(const afm::CSweepData&)> taken) : m_taken(std::move(taken)) {}

    void Want(const afm::CSweepSettings& settings);
    void Forget() { m_bWanted = false; }

    [[nodiscard]] std::array<std::uint8_t, 8> SweepParameterBytes() const override;
    void StoreBlock(std::span<const std::uint8_t> samples) override;
    void DrawResponse() override {}

private:
    std::function<void(const afm::CSweepData&)> m_taken;
    afm::CSweepSettings m_settings;
    afm::CSweepData m_data;
    mutable std::uint64_t m_nSetups = 0;
    std::uint64_t m_nWantedAfter = 0;
    bool m_bWanted = false;
};

}  // namespace metercli
