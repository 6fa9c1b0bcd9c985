#pragma once

// The AFM page: the response plot of the last sweep with its marker, the readouts under it, the track bar
// for the plot's gain, the spin buttons that step the bytes of the sweep's start and step words, and ENTER,
// which sets both words from frequencies typed in hertz. It shows the sweep model and changes it: the state
// machine reads the words from the model and hands it every block, and the model has the page redraw.
//
// Everything works from the keyboard: the plot takes the focus, its marker follows the arrow keys, and the
// Menu key opens the plot's menu at the marker. A screen reader hears the readouts as they read, the plot as
// a summary of the sweep and the marker, the spins and the gain as values.

// Project
#include "afm/sweep_settings.h"
#include "afm/ui/sweep_export.h"
#include "pages/measuring.h"
#include "settings/profile.h"

// Qt
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

// Standard
#include <cstdint>
#include <functional>
#include <memory>

class QKeyEvent;
class QLabel;

namespace dialogs {
class CPacedTelling;
}

namespace session {
class CSweepModel;
}

namespace afm {

class CAnalysisDlg;
class CReadoutText;
class CResponsePlot;

class CAfmDlg : public QWidget {
    Q_OBJECT
public:
    // `model` is the sweep the page shows, kept by the main window so that it outlives the page; without
    // one the page keeps its own. The page reads the model's settings from the settings file and starts it
    // from the start-up curve, as a page made anew does.
    CAfmDlg(settings::CProfile profile, QWidget* parent, session::CSweepModel* model = nullptr);
    ~CAfmDlg() override;

    // The whole plot again, then the readouts.
    void DrawResponse();
    // The marker to the point under page x coordinate `x`, then the readouts.
    void MoveMarker(int x);
    // The marker to `point` (0 to 511), then the readouts.
    void MoveMarkerTo(std::uint16_t point);
    void UpdateReadouts();
    // Whether the sweep is being measured: the curve and readouts are live only while it is and a block of
    // this run of the link has come; otherwise the readouts are greyed and the plot says what it shows
    // (the start-up curve, or the last sweep before the link was lost) and what to press.
    void ShowMeasuring(pages::Measuring measuring);
    // What the plot says of the curve now; empty while it is live and its frequencies are known.
    [[nodiscard]] QString NoticeText() const;
    // Opens the start frequency dialog; on OK the sweep is set from its frequencies and redrawn.
    void OnEnter();
    // Writes the sweep back to the settings file; the main window calls it before it deletes the page.
    void SaveSettings();

    // The latest block, the settings and the plot's picture as they are now.
    [[nodiscard]] SweepSnapshot Snapshot() const;
    // Takes a snapshot, asks for a file name and saves it there (Ctrl+S and the plot's context menu); a
    // failure is shown with the file's name and the system's reason.
    void OnSaveSweep(SweepFile kind);
    // Asks for the name of a file to save to; empty when the user cancels. Tests replace the file dialog.
    using FileChooser = std::function<QString(SweepFile kind)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // Opens the analysis window, or brings it to the front (Alt+N and the plot's menu).
    void OnAnalysis();
    // The analysis window while it is open; null otherwise.
    [[nodiscard]] CAnalysisDlg* AnalysisWindow() const;

    [[nodiscard]] session::CSweepModel& Model() { return *m_model; }
    [[nodiscard]] const CSweepSettings& Settings() const;
    [[nodiscard]] const CResponsePlot& Plot() const { return *m_plot; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A block is in the model.
    void OnBlock();
    void OnSpinMoved(int id, int position);
    void OnGainMoved(int position);
    void ShowSpinPositions();
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp();
    // A key pressed in the plot; false for a key that is not the marker's.
    bool OnPlotKey(const QKeyEvent& key);
    void RaiseMenuAtMarker(Qt::KeyboardModifiers modifiers);
    // Around the plot, where the page shows that the plot has the focus.
    [[nodiscard]] QRegion FocusRing() const;
    [[nodiscard]] QString ChooseFile(SweepFile kind);
    void ShowNotice();
    // What the notice says of the curve as a reading; empty while it is live.
    [[nodiscard]] QString ReadingNoticeText() const;

    settings::CProfile m_profile;
    std::unique_ptr<session::CSweepModel> m_ownModel;
    session::CSweepModel* m_model = nullptr;
    QFont m_readoutFont;
    CResponsePlot* m_plot = nullptr;
    CReadoutText* m_markerReadout = nullptr;
    dialogs::CPacedTelling* m_markerTelling = nullptr;
    // The notice a screen reader was last told.
    QString m_toldNotice;
    CReadoutText* m_extremesReadout = nullptr;
    QRect m_plotRect;
    bool m_dragging = false;
    FileChooser m_chooseFile;
    pages::Measuring m_measuring = pages::Measuring::Stopped;
    // A block has come since the link last started running.
    bool m_bMeasured = false;
    QLabel* m_notice = nullptr;
    QPointer<CAnalysisDlg> m_analysisDlg;
    // A block came that the analysis window has not taken: it was closed.
    bool m_bBlockForAnalysis = false;
};

}  // namespace afm
