#pragma once

// The pages as the state machine sees them. The pages know nothing of the state machine; these adapters
// forward its calls to the page that is shown.

#include "counter/ui/freq_dlg.h"
#include "control/protocol_host.h"

namespace control {

class CCounterPageAdapter final : public ICounterPageData {
public:
    explicit CCounterPageAdapter(counter::CFreqDlg& page) : m_page(page) {}
    [[nodiscard]] int GateIndex() const override { return m_page.GateIndex(); }
    [[nodiscard]] int InputIndex() const override { return m_page.InputIndex(); }
    void StoreCount(std::span<const std::uint8_t, 3> countBytes) override { m_page.StoreCount(countBytes); }
    void ShowFrequency() override { m_page.ShowFrequency(); }

private:
    counter::CFreqDlg& m_page;
};

}  // namespace control
