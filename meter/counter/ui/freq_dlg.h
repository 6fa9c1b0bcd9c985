#pragma once

// The FREQ page: the count shown as a frequency on ten digit pictures with its unit, and the gate and
// input choices as lamps that a click on the lamp or its label selects. Under them a strip chart shows the
// latest readings with their statistics, and the context menu starts and stops a log of every reading.
// The choices, the readings, the statistics and the log are the counter model's, which outlives the page:
// the page shows them and keeps only what is on the screen.
// The keyboard reaches everything: the reading, each group of choices and the chart take the focus in
// turn, and the context menu opens on them.

#include "counter/counter_reading.h"
#include "counter/counter_settings.h"
#include "counter/reading_series.h"
#include "pages/measuring.h"
#include "session/counter_model.h"
#include "settings/profile.h"

#include <QMap>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>

class QAction;
class QLabel;

namespace counter {

class CChoiceGroup;
class CReadingChart;
class CSpokenText;

// What the user is told when the log could not be written and has stopped.
[[nodiscard]] QString LogStoppedMessage(const std::filesystem::path& path, std::error_code error);

class CFreqDlg : public QWidget {
    Q_OBJECT
public:
    // Shows `model`, which must outlive the page, and reports the model's log failures to the model's owner;
    // without one the page keeps a model of its own and reports them itself. The settings file's choices
    // are the model's from now on.
    CFreqDlg(settings::CProfile profile, QWidget* parent, session::CCounterModel* model = nullptr);
    ~CFreqDlg() override;

    // A choice lights its lamp and applies to the next measurement set up; the count on display keeps the
    // gate, input and unit it was measured with.
    void SelectGate(int gate);
    void SelectInput(int input);
    // The unit of the count on display (of the gate chosen, before the first count).
    void ShowUnit();
    // The count on display, formatted with the gate and input it was measured with.
    void ShowFrequency();
    // Whether the counter is being measured: the digits are live only while it is and a count of this run
    // of the link has come; otherwise they are greyed and the page says why and what to press.
    void ShowMeasuring(pages::Measuring measuring);
    // Writes the choices back to the settings file; the main window calls it before it deletes the page.
    void SaveSettings();

    [[nodiscard]] int GateIndex() const { return Choices().gateIndex; }
    [[nodiscard]] int InputIndex() const { return Choices().inputIndex; }
    // A count has arrived, measured with `measuredWith` (the choices may have changed since): the model
    // takes it into the run's statistics and the log, and the page keeps it for ShowFrequency.
    void StoreCount(std::span<const std::uint8_t, 3> bytes, CounterChoices measuredWith);
    // What the page says of the digits now; empty while they are live and show a frequency.
    [[nodiscard]] QString NoticeText() const;

    // Starts logging to `path` (appending); empty when it runs, else the message for the user.
    [[nodiscard]] QString StartLog(const QString& path);
    void StopLog();
    [[nodiscard]] bool IsLogging() const { return m_model.IsLogging(); }
    [[nodiscard]] const CReadingSeries& Series() const { return m_model.Series(); }

    // Asks for the log file's name; empty when the user cancels. Tests replace the file dialog.
    using FileChooser = std::function<QString()>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Shows a failure to the user, after the handler in progress has returned. Tests replace the message box.
    // Log failures come here only where the page keeps its own model.
    using FailureReporter = std::function<void(const QString& message)>;
    void SetFailureReporter(FailureReporter reporter) { m_reportFailure = std::move(reporter); }

    // The count on display.
    std::array<std::uint8_t, 3> countBytes{};

private:
    // The choices whose lamps are `lampIds`, each with its caption one number up.
    template <std::size_t N>
    CChoiceGroup* MakeChoiceGroup(const int (&lampIds)[N], std::function<void(int)> choose);
    void ShowImage(int controlId, int imageId);
    // The reading as the digits and unit show it, and what the page says of it when it is not live.
    [[nodiscard]] QString ReadingText() const;
    [[nodiscard]] CounterChoices Choices() const { return m_model.Choices(); }
    // A change of gate or input starts a new run of statistics.
    void Choose(CounterChoices choices);
    void ShowCount(const CounterReading& reading, bool inSeries);
    // The choices the count on display is read with.
    [[nodiscard]] CounterChoices ShownChoices() const { return m_shownChoices.value_or(Choices()); }
    void ShowNotice();
    void OnLog();
    void ReportFailure(const QString& message);
    void ShowLogActions();

    settings::CProfile m_profile;
    // As read when the page was made; the choices in it are the model's from then on.
    CCounterSettings m_settings;
    std::unique_ptr<session::CCounterModel> m_ownModel;
    session::CCounterModel& m_model;
    QMap<int, QPixmap> m_images;
    // The picture that each picture control has been given, by resource number (-1 for none); a control not
    // listed still shows its template's picture.
    QMap<int, int> m_shownImage;

    // Those of the count on display; none before the first count.
    std::optional<CounterChoices> m_shownChoices;
    // The frequency text on the digits.
    std::string m_shownFrequency;
    // The count on display is over range: the digits show dashes and the page says what to do.
    bool m_bOverRange = false;
    pages::Measuring m_measuring = pages::Measuring::Stopped;
    // A count has come since the link last started running.
    bool m_bMeasured = false;
    QLabel* m_notice = nullptr;
    // The notice a screen reader was last told.
    QString m_toldNotice;
    CReadingChart* m_chart = nullptr;
    CChoiceGroup* m_gateChoices = nullptr;
    CChoiceGroup* m_inputChoices = nullptr;
    // The digits and unit as text, for a screen reader.
    CSpokenText* m_reading = nullptr;
    QAction* m_logAction = nullptr;
    QAction* m_stopLogAction = nullptr;
    FileChooser m_chooseFile;
    FailureReporter m_reportFailure;
};

}  // namespace counter
