#include "control/ui/page_table.h"

// Project
#include "afm/ui/afm_dlg.h"
#include "common/dialog_units.h"
#include "common/ui/dialog_template.h"
#include "counter/ui/freq_dlg.h"
#include "pages/page_size.h"

// Qt
#include <QWidget>

namespace control {

namespace {

// A page window made from the settings file, which writes its settings back before it goes.
template <typename Page>
class CSettingsPage : public CShownPage {
public:
    ~CSettingsPage() override { delete m_page; }

    QWidget* Widget() override { return m_page; }
    void SaveSettings() override { m_page->SaveSettings(); }

protected:
    CSettingsPage(const settings::CProfile& profile, QWidget* parent) : m_page(new Page(profile, parent)) {}

    Page* m_page;
};

class CAfmPage final : public CSettingsPage<afm::CAfmDlg>, private ISweepPageData {
public:
    CAfmPage(const settings::CProfile& profile, QWidget* parent) : CSettingsPage(profile, parent) {}

    ISweepPageData* SweepData() override { return this; }

private:
    [[nodiscard]] std::array<std::uint8_t, 8> SweepParameterBytes() const override {
        return m_page->SweepParameterBytes();
    }
    void StoreBlock(std::span<const std::uint8_t> samples) override { m_page->StoreBlock(samples); }
    void DrawResponse() override { m_page->DrawResponse(); }
};

class CFreqPage final : public CSettingsPage<counter::CFreqDlg>, private ICounterPageData {
public:
    CFreqPage(const settings::CProfile& profile, QWidget* parent) : CSettingsPage(profile, parent) {}

    ICounterPageData* CounterData() override { return this; }

private:
    [[nodiscard]] int GateIndex() const override { return m_page->GateIndex(); }
    [[nodiscard]] int InputIndex() const override { return m_page->InputIndex(); }
    void StoreCount(std::span<const std::uint8_t, 3> countBytes) override { m_page->StoreCount(countBytes); }
    void ShowFrequency() override { m_page->ShowFrequency(); }
};

// A page still to come: a plain area of the page's size.
class CPlainPage final : public CShownPage {
public:
    CPlainPage(int templateId, QWidget* parent) : m_page(new QWidget(parent)) {
        m_page->setObjectName(dialogs::ResourceName(templateId));
        m_page->setFixedSize(dialogs::DluToPixelsX(pages::PAGE_WIDTH_DLU), dialogs::DluToPixelsY(pages::PAGE_HEIGHT_DLU));
    }
    ~CPlainPage() override { delete m_page; }

    QWidget* Widget() override { return m_page; }

private:
    QWidget* m_page;
};

}  // namespace

const std::array<PageEntry, 3> PAGES{{
    {PAGE_AFM, ID_AFM,
     [](const settings::CProfile& profile, QWidget* parent) -> std::unique_ptr<CShownPage> {
         return std::make_unique<CAfmPage>(profile, parent);
     }},
    {PAGE_FREQ, ID_FREQ,
     [](const settings::CProfile& profile, QWidget* parent) -> std::unique_ptr<CShownPage> {
         return std::make_unique<CFreqPage>(profile, parent);
     }},
    {PAGE_PROG, ID_PROG,
     [](const settings::CProfile&, QWidget* parent) -> std::unique_ptr<CShownPage> {
         return std::make_unique<CPlainPage>(154, parent);
     }},
}};

}  // namespace control
