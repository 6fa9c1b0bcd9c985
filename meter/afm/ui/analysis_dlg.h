#pragma once

// The analysis window beside the AFM page: a large plot of the live sweep with its stored reference, the
// table of what the sweep says about the filter (peak, band edges, widths, centres, Q, shape factor), the
// averaging and hold, the sweep's edges typed as start and stop or centre and span, the detector's law,
// and saving the analysis, the plot and the reference.
//
// It is not modal and can be resized; it comes back where the user left it. What it works on lives in a
// CAnalysisState that outlives it. The page hands it each block while it is open; the block goes into the
// averaging at once, and the plot and table follow at most once a frame of the screen, the latest state
// always shown.

// Project
#include "afm/sweep_analysis.h"
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "settings/profile.h"

// Qt
#include <QDialog>
#include <QTimer>

// Standard
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace afm {

class CAnalysisPlot;
class CAnalysisState;

class CAnalysisDlg : public QDialog {
    Q_OBJECT
public:
    // How the window reaches the page's sweep: its settings now, and setting new start and step words
    // (the page shows and sends them as if the user had set the bytes).
    struct PageSweep {
        std::function<CSweepSettings()> settings;
        std::function<void(const CSweepSettings&)> apply;
    };

    CAnalysisDlg(CAnalysisState& state, settings::CProfile profile, PageSweep page, QWidget* parent);
    ~CAnalysisDlg() override;

    // A block as the page stored it; shown by the next frame.
    void TakeSweep(const CSweepData& data, const CSweepSettings& settings);
    // The plot and table from the state now, without waiting for the frame.
    void ShowState();
    // The window's place and size to the settings file.
    void SaveGeometry();

    [[nodiscard]] const CAnalysisPlot& Plot() const { return *m_plot; }
    [[nodiscard]] const SweepAnalysis& Analysis() const { return m_analysis; }

    // Asks for a file to open (save false) or save to; empty when the user cancels. Tests replace the dialog.
    using FileChooser = std::function<QString(const QString& title, const QString& filter, bool save)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    QWidget* MakeControls();
    void RestoreGeometry();
    void OnHoldChanged();
    void OnDetectorChanged();
    void OnEdgeModeChanged();
    void OnSetEdges();
    void ShowEdges();
    void OnStoreReference();
    void OnSaveReference();
    void OnLoadReference();
    void OnSaveAnalysis();
    void OnSavePlot();
    void ShowReferenceControls();
    void ShowTable();
    [[nodiscard]] QString ChooseFile(const QString& title, const QString& filter, bool save);
    void Warn(const QString& text);

    CAnalysisState& m_state;
    settings::CProfile m_profile;
    PageSweep m_page;
    DetectorSettings m_detector;
    SweepAnalysis m_analysis;
    FileChooser m_chooseFile;
    // One frame of the screen: sweeps that come faster wait for it, and only the last state is drawn.
    QTimer m_frame;

    CAnalysisPlot* m_plot = nullptr;
    QTreeWidget* m_table = nullptr;
    QLabel* m_clipped = nullptr;  // above the table while the sweep shown reaches full scale
    QComboBox* m_scale = nullptr;
    QCheckBox* m_difference = nullptr;
    QLabel* m_referenceOrigin = nullptr;
    QWidget* m_saveReference = nullptr;
    QComboBox* m_hold = nullptr;
    QSpinBox* m_holdCount = nullptr;
    QLabel* m_holdSweeps = nullptr;
    QComboBox* m_edgeMode = nullptr;
    QLabel* m_firstEdgeLabel = nullptr;
    QLabel* m_secondEdgeLabel = nullptr;
    QLineEdit* m_firstEdge = nullptr;
    QLineEdit* m_secondEdge = nullptr;
    QLabel* m_edgeMessage = nullptr;
    QComboBox* m_law = nullptr;
    QDoubleSpinBox* m_slope = nullptr;
};

}  // namespace afm
