#include "control/ui/page_table.h"

// Project
#include "afm/ui/afm_dlg.h"
#include "counter/ui/freq_dlg.h"
#include "programmer/ui/programmer_dlg.h"
#include "session/instrument_session.h"

// Qt
#include <QWidget>

// Standard
#include <filesystem>

namespace control {

namespace {

// A page window made from the settings file, which writes its settings back before it goes.
template <typename Page>
class CSettingsPage : public CShownPage {
public:
    // The page also has a Qt parent, which deletes its remaining children. Deleting the page here
    // first takes it off that list; the wrapper must therefore go before the parent does.
    ~CSettingsPage() override { delete m_page; }

    QWidget* Widget() override { return m_page; }
    void SaveSettings() override { m_page->SaveSettings(); }
    void ShowMeasuring(Measuring measuring) override { m_page->ShowMeasuring(measuring); }

protected:
    explicit CSettingsPage(Page* page) : m_page(page) {}

    Page* m_page;
};

// The state machine reaches the sweep model only while this page shows it.
class CAfmPage final : public CSettingsPage<afm::CAfmDlg> {
public:
    explicit CAfmPage(const PageContext& context)
        : CSettingsPage(new afm::CAfmDlg(context.profile, context.parent, &context.session.Sweep())) {}

    ISweepPageData* SweepData() override { return &m_page->Model(); }
};

// The state machine measures the counter model while the page shows it; the page hears of each count from
// the model.
class CFreqPage final : public CSettingsPage<counter::CFreqDlg> {
public:
    explicit CFreqPage(const PageContext& context)
        : CSettingsPage(new counter::CFreqDlg(context.profile, context.parent, &context.session.Counter())),
          m_counter(context.session.Counter()) {}

    ICounterPageData* CounterData() override { return &m_counter; }

private:
    session::CCounterModel& m_counter;
};

class CProgPage final : public CShownPage, private IProgrammerPageData {
public:
    // The catalogue is the one Korvel keeps: the working folder's, else the user's copy, else the installed one.
    explicit CProgPage(const PageContext& context)
        : m_page(new programmer::CProgrammerDlg(context.profile,
                                                catalogue::CataloguePlacesOfThisProgram(std::filesystem::current_path()),
                                                context.session.ChipImage(), context.parent)) {
        m_page->SetRequests(&context.session.Requests());
        m_page->SetDifferences(context.session.Differences());
    }
    ~CProgPage() override { delete m_page; }

    QWidget* Widget() override { return m_page; }
    IProgrammerPageData* ProgrammerData() override { return this; }
    void ShowChipExchange(bool running) override { m_page->SetExchangeRunning(running); }

private:
    [[nodiscard]] std::span<std::uint8_t> ChipBuffer() override { return m_page->ChipBuffer(); }
    void OnReadDone() override { m_page->OnReadDone(); }
    void OnVerify() override { m_page->OnVerify(); }

    programmer::CProgrammerDlg* m_page;
};

}  // namespace

const std::array<PageEntry, 3> PAGES{{
    {PAGE_AFM, ID_AFM,
     [](const PageContext& context) -> std::unique_ptr<CShownPage> {
         return std::make_unique<CAfmPage>(context);
     }},
    {PAGE_FREQ, ID_FREQ,
     [](const PageContext& context) -> std::unique_ptr<CShownPage> {
         return std::make_unique<CFreqPage>(context);
     }},
    {PAGE_PROG, ID_PROG,
     [](const PageContext& context) -> std::unique_ptr<CShownPage> {
         return std::make_unique<CProgPage>(context);
     }},
}};

}  // namespace control
