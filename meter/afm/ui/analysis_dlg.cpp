/*
 * Folds each arriving sweep into a shared CAnalysisState and turns that state into a plot, a table
 * of filter figures and saved files. TakeSweep only adds the block and arms a single-shot timer;
 * ShowState, run by that timer or straight from a control, derives the trace, m_analysis and the
 * curves in that order and then fills the table. Control handlers write the user's choice into
 * m_state or m_detector first and then call ShowState, so drawing works from the state and not
 * from the widgets. The sweep's edges travel the other way: they are read through m_page.settings
 * and written back through m_page.apply. Modal dialogs run their own event loop, so sweeps can
 * arrive while one is open, and whatever is to be saved from the live sweep is copied beforehand.
 */
#include "afm/ui/analysis_dlg.h"

// Project
#include "afm/analysis_state.h"
#include "afm/frequency_text.h"
#include "afm/sweep_csv.h"
#include "afm/sweep_trace.h"
#include "afm/ui/analysis_plot.h"
#include "afm/ui/sweep_export.h"
#include "common/atomic_file.h"
#include "common/ui/combo_accessible.h"
#include "common/ui/file_message.h"

// Qt
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QTime>
#include <QVBoxLayout>

// Standard
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

namespace afm {

namespace {

// The window's geometry is stored under this section and key. Changing either one leaves the saved
// value unread, and the window then opens at FIRST_SIZE.
constexpr const char* SECTION = "Afm";
constexpr const char* GEOMETRY_KEY = "AnalysisWindow";
constexpr QSize FIRST_SIZE(1120, 720);
// A sweep CSV is 512 short lines; a file far larger is no sweep of this program's.
constexpr std::uintmax_t MAX_REFERENCE_BYTES = 1024 * 1024;
// Used when the screen is unknown or reports a refresh rate below 1; 16 ms is about 60 frames a
// second.
constexpr int FALLBACK_FRAME_MS = 16;

// The entries of the hold list, in HoldMode's order.
constexpr const char* HOLD_NAMES[] = {"Off", "Average", "Max hold", "Min hold"};

// The accessible name is the caption without its mnemonic mark and dots: "Save &analysis..." is
// announced as "Save analysis".
QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(QString(text).remove('&').remove(QStringLiteral("...")));
    return button;
}

// Returns the pointer it was given with its own type, so a control can be created, named and
// assigned in one expression.
template <typename Control>
Control* Named(Control* control, const QString& objectName, const QString& accessibleName) {
    control->setObjectName(objectName);
    control->setAccessibleName(accessibleName);
    return control;
}

std::filesystem::path FilePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// NAME.csv gives NAME.analysis.csv beside it; a name without ".csv" gets ".analysis.csv" added.
QString AnalysisFileFor(const QString& sweepFile) {
    QString base = sweepFile;
    // The match ignores case and 4 is the length of ".csv", so "Filter.CSV" becomes
    // "Filter.analysis.csv", while "filter.txt" becomes "filter.txt.analysis.csv".
    if (base.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) base.chop(4);
    return base + QStringLiteral(".analysis.csv");
}

// Bare digits with no unit or digit grouping, a form OnSetEdges accepts, so a field can be
// submitted again unedited.
QString HzText(std::uint32_t hz) { return QString::number(hz); }

}  // namespace

// m_detector is loaded from the m_profile member, the parameter having been moved from by then.
// This relies on m_profile being declared before m_detector in the class, because members are
// initialised in declaration order.
CAnalysisDlg::CAnalysisDlg(CAnalysisState& state, settings::CProfile profile, PageSweep page, QWidget* parent)
    : QDialog(parent),
      m_state(state),
      m_profile(std::move(profile)),
      m_page(std::move(page)),
      m_detector(DetectorSettings::Load(m_profile)) {
    dialogs::InstallComboBoxAccessible();
    setObjectName(QStringLiteral("analysisWindow"));
    setWindowTitle(QStringLiteral("Sweep Analysis"));
    setModal(false);
    // Set before the window is first shown, because changing a window flag hides a window that is
    // already visible.
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_plot = new CAnalysisPlot(this);
    m_plot->setObjectName(QStringLiteral("analysisPlot"));
    m_plot->setAccessibleName(QStringLiteral("Analysis plot"));
    // The lambda reads m_state and m_analysis when it is called, so the text follows the latest
    // ShowState. With peakVolts 1.2 and peakHz 455000 it gives "Peak 1.200 V at 455000.0 Hz".
    m_plot->SetDescribe([this] {
        if (!m_state.HasSweep()) return QStringLiteral("No sweep yet");
        const QString peak =
            QStringLiteral("Peak %1 V at %2 Hz").arg(m_analysis.peakVolts, 0, 'f', 3).arg(m_analysis.peakHz, 0, 'f', 1);
        return m_analysis.clipped ? peak + QStringLiteral(", ") + QString::fromUtf8(CLIPPED_TEXT) : peak;
    });

    // A list of three columns rather than a table view, whose corner button a screen reader cannot name.
    m_table = Named(new QTreeWidget(this), QStringLiteral("analysisTable"), QStringLiteral("Analysis table"));
    m_table->setColumnCount(3);
    m_table->setHeaderLabels({QStringLiteral("Quantity"), QStringLiteral("Value"), QStringLiteral("Unit")});
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setAlternatingRowColors(true);
    // Otherwise the Unit column, being last, would take the spare width that is meant for the
    // Value column.
    m_table->header()->setStretchLastSection(false);
    m_table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    // Wrapped above the table rather than in a row of it, whose label would widen the table's first column.
    std::string clipped = CLIPPED_TEXT;
    // The plot's description uses this text after a comma; here it opens a sentence, so its first
    // character is overwritten with a capital. The text must therefore be non-empty and begin with
    // that letter.
    clipped[0] = 'C';
    m_clipped = Named(new QLabel(QString::fromStdString(clipped) + QLatin1Char('.'), this), QStringLiteral("clippedNotice"),
                      QStringLiteral("Clipped"));
    m_clipped->setWordWrap(true);
    // Stays hidden until ShowTable finds a clipped sweep.
    m_clipped->setVisible(false);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_clipped);
    rightLayout->addWidget(m_table, 1);
    rightLayout->addWidget(MakeControls());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("analysisSplitter"));
    splitter->setAccessibleName(QStringLiteral("Plot and table"));
    splitter->addWidget(m_plot);
    splitter->addWidget(right);
    // Spare width is shared 3 to 1 in favour of the plot, and neither side can be dragged down to
    // nothing.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // Handle 1 lies between the first and second widgets, so both must have been added by now;
    // handle 0 is the hidden one at the splitter's edge.
    splitter->handle(1)->setAccessibleName(QStringLiteral("Divider between plot and table"));

    auto* buttons = new QHBoxLayout;
    QPushButton* saveAnalysis = Button(QStringLiteral("Save &analysis..."), QStringLiteral("saveAnalysis"), this);
    saveAnalysis->setToolTip(QStringLiteral("Save the sweep as CSV and the table beside it as NAME.analysis.csv"));
    QPushButton* savePlot = Button(QStringLiteral("Save &plot..."), QStringLiteral("savePlot"), this);
    savePlot->setToolTip(QStringLiteral("Save the plot as a PNG picture"));
    QPushButton* close = Button(QStringLiteral("Close"), QStringLiteral("close"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise. Enter in an edge field
    // would then also click one of them, besides running OnSetEdges.
    close->setAutoDefault(false);
    saveAnalysis->setAutoDefault(false);
    savePlot->setAutoDefault(false);
    buttons->addWidget(saveAnalysis);
    buttons->addWidget(savePlot);
    buttons->addStretch(1);
    buttons->addWidget(close);
    connect(saveAnalysis, &QPushButton::clicked, this, &CAnalysisDlg::OnSaveAnalysis);
    connect(savePlot, &QPushButton::clicked, this, &CAnalysisDlg::OnSavePlot);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // A frame of the screen the window opens on; sweeps that come faster are drawn together.
    const QScreen* screen = this->screen();
    const double rate = screen ? screen->refreshRate() : 0;
    m_frame.setSingleShot(true);
    // 60 Hz gives 1000 / 60 = 16.7, rounded to 17 ms, and 144 Hz gives 7 ms. The test against 1
    // also keeps the 0 of a missing screen out of the division.
    m_frame.setInterval(rate >= 1 ? static_cast<int>(std::lround(1000.0 / rate)) : FALLBACK_FRAME_MS);
    connect(&m_frame, &QTimer::timeout, this, &CAnalysisDlg::ShowState);

    // These come last because they write to widgets that the constructor and MakeControls create;
    // run earlier, ShowEdges and ShowState would go through null pointers.
    RestoreGeometry();
    ShowEdges();
    ShowReferenceControls();
    ShowState();
}

CAnalysisDlg::~CAnalysisDlg() = default;

// Builds the four control groups and returns their container for the caller to place. Each control
// gets its starting value from m_state or m_detector before its signal is connected. In the other
// order, setting a value would run a handler, and with it ShowState, while later widgets are still
// null.
QWidget* CAnalysisDlg::MakeControls() {
    auto* controls = new QWidget(this);
    auto* layout = new QVBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);

    // How the levels are shown, and the reference.
    auto* view = new QGroupBox(QStringLiteral("Levels and reference"), controls);
    auto* viewLayout = new QFormLayout(view);
    m_scale = Named(new QComboBox(view), QStringLiteral("levelScale"), QStringLiteral("Show levels in"));
    m_scale->addItems({QStringLiteral("dB relative to the peak"), QStringLiteral("Volts")});
    // Index 0 is dB and 1 is volts; the item order above and the handler below must agree with
    // this.
    m_scale->setCurrentIndex(m_state.scale == LevelScale::Db ? 0 : 1);
    auto* scaleLabel = new QLabel(QStringLiteral("Show le&vels in:"), view);
    scaleLabel->setBuddy(m_scale);
    viewLayout->addRow(scaleLabel, m_scale);
    connect(m_scale, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_state.scale = index == 0 ? LevelScale::Db : LevelScale::Volts;
        ShowState();
    });
    auto* referenceRow = new QHBoxLayout;
    QPushButton* store = Button(QStringLiteral("Store as &reference"), QStringLiteral("storeReference"), view);
    QPushButton* load = Button(QStringLiteral("&Load reference..."), QStringLiteral("loadReference"), view);
    QPushButton* save = Button(QStringLiteral("Sa&ve reference..."), QStringLiteral("saveReference"), view);
    for (QPushButton* button : {store, load, save}) {
        button->setAutoDefault(false);
        referenceRow->addWidget(button);
    }
    // Kept as a member because ShowReferenceControls enables it only while a reference exists; the
    // store and load buttons stay enabled throughout.
    m_saveReference = save;
    store->setToolTip(QStringLiteral("Keep the sweep as shown, to compare later sweeps with"));
    load->setToolTip(QStringLiteral("Read a reference from a sweep CSV saved by the page"));
    save->setToolTip(QStringLiteral("Save the reference as the page's sweep CSV"));
    connect(store, &QPushButton::clicked, this, &CAnalysisDlg::OnStoreReference);
    connect(load, &QPushButton::clicked, this, &CAnalysisDlg::OnLoadReference);
    connect(save, &QPushButton::clicked, this, &CAnalysisDlg::OnSaveReference);
    viewLayout->addRow(referenceRow);
    m_referenceOrigin = Named(new QLabel(view), QStringLiteral("referenceOrigin"), QStringLiteral("Reference"));
    m_referenceOrigin->setWordWrap(true);
    viewLayout->addRow(m_referenceOrigin);
    m_difference = Named(new QCheckBox(QStringLiteral("Show &difference"), view), QStringLiteral("showDifference"),
                         QStringLiteral("Show difference"));
    m_difference->setToolTip(QStringLiteral("Draw the live sweep minus the reference where their frequencies overlap"));
    m_difference->setChecked(m_state.showDifference);
    connect(m_difference, &QCheckBox::toggled, this, [this](bool on) {
        m_state.showDifference = on;
        ShowState();
    });
    viewLayout->addRow(m_difference);
    layout->addWidget(view);

    // Averaging and hold.
    auto* hold = new QGroupBox(QStringLiteral("Averaging"), controls);
    auto* holdLayout = new QHBoxLayout(hold);
    m_hold = Named(new QComboBox(hold), QStringLiteral("holdMode"), QStringLiteral("Averaging or hold"));
    for (const char* name : HOLD_NAMES) m_hold->addItem(QString::fromLatin1(name));
    // The enum's value serves as the list index, and OnHoldChanged casts the index back. A new
    // mode therefore needs its name at the same position in HOLD_NAMES.
    m_hold->setCurrentIndex(static_cast<int>(m_state.Averager().Mode()));
    m_holdCount = Named(new QSpinBox(hold), QStringLiteral("holdCount"), QStringLiteral("Sweeps to average"));
    // The range goes in before the value, because setValue clamps to the range in force, which is
    // 0 to 99 in a fresh spin box.
    m_holdCount->setRange(CSweepAverager::COUNT_MIN, CSweepAverager::COUNT_MAX);
    m_holdCount->setValue(m_state.Averager().Count());
    m_holdCount->setPrefix(QStringLiteral("N = "));
    m_holdCount->setEnabled(m_state.Averager().Mode() == HoldMode::Average);
    QPushButton* reset = Button(QStringLiteral("R&eset"), QStringLiteral("resetHold"), hold);
    reset->setAutoDefault(false);
    reset->setToolTip(QStringLiteral("Start the averaging or hold again from the next sweep"));
    m_holdSweeps = Named(new QLabel(hold), QStringLiteral("holdSweeps"), QStringLiteral("Sweeps taken"));
    holdLayout->addWidget(m_hold);
    holdLayout->addWidget(m_holdCount);
    holdLayout->addWidget(reset);
    holdLayout->addWidget(m_holdSweeps, 1);
    connect(m_hold, &QComboBox::currentIndexChanged, this, &CAnalysisDlg::OnHoldChanged);
    connect(m_holdCount, &QSpinBox::valueChanged, this, &CAnalysisDlg::OnHoldChanged);
    connect(reset, &QPushButton::clicked, this, [this] {
        m_state.ResetHold();
        ShowState();
    });
    layout->addWidget(hold);

    // The sweep's edges, the way people think of a filter.
    auto* edges = new QGroupBox(QStringLiteral("Sweep"), controls);
    auto* edgesLayout = new QFormLayout(edges);
    m_edgeMode = Named(new QComboBox(edges), QStringLiteral("edgeMode"), QStringLiteral("Enter the sweep as"));
    m_edgeMode->addItems({QStringLiteral("Start and stop"), QStringLiteral("Centre and span")});
    auto* modeLabel = new QLabel(QStringLiteral("E&nter as:"), edges);
    modeLabel->setBuddy(m_edgeMode);
    edgesLayout->addRow(modeLabel, m_edgeMode);
    m_firstEdge = new QLineEdit(edges);
    m_firstEdge->setObjectName(QStringLiteral("firstEdge"));
    m_secondEdge = new QLineEdit(edges);
    m_secondEdge->setObjectName(QStringLiteral("secondEdge"));
    // Both labels start empty. ShowEdges gives them their text and mnemonics, and the fields their
    // accessible names, since all of these change with m_edgeMode; the buddies set here stay the
    // same.
    m_firstEdgeLabel = new QLabel(edges);
    m_secondEdgeLabel = new QLabel(edges);
    m_firstEdgeLabel->setBuddy(m_firstEdge);
    m_secondEdgeLabel->setBuddy(m_secondEdge);
    // Enter in either field does the same as the "Set sweep" button.
    for (QLineEdit* edit : {m_firstEdge, m_secondEdge}) {
        edit->setPlaceholderText(QStringLiteral("455k, 10.7M, 455 kHz"));
        connect(edit, &QLineEdit::returnPressed, this, &CAnalysisDlg::OnSetEdges);
    }
    edgesLayout->addRow(m_firstEdgeLabel, m_firstEdge);
    edgesLayout->addRow(m_secondEdgeLabel, m_secondEdge);
    QPushButton* set = Button(QStringLiteral("Se&t sweep"), QStringLiteral("setSweep"), edges);
    set->setAutoDefault(false);
    set->setToolTip(QStringLiteral("Set the page's start and step words from these frequencies"));
    connect(set, &QPushButton::clicked, this, &CAnalysisDlg::OnSetEdges);
    edgesLayout->addRow(set);
    m_edgeMessage = Named(new QLabel(edges), QStringLiteral("edgeMessage"), QStringLiteral("Sweep message"));
    m_edgeMessage->setWordWrap(true);
    m_edgeMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edgesLayout->addRow(m_edgeMessage);
    connect(m_edgeMode, &QComboBox::currentIndexChanged, this, &CAnalysisDlg::OnEdgeModeChanged);
    layout->addWidget(edges);

    // The detector's law, which decides what "-3 dB" is in volts.
    auto* detector = new QGroupBox(QStringLiteral("Detector"), controls);
    auto* detectorLayout = new QHBoxLayout(detector);
    m_law = Named(new QComboBox(detector), QStringLiteral("detectorLaw"), QStringLiteral("Detector law"));
    m_law->addItems({QStringLiteral("Linear amplitude"), QStringLiteral("Logarithmic")});
    m_law->setCurrentIndex(m_detector.law == DetectorLaw::Linear ? 0 : 1);
    m_law->setToolTip(QStringLiteral("Linear amplitude: -3 dB is 0.7071 x the peak's volts, as the simulated "
                                     "instrument's detector. Logarithmic: the volts fall by a fixed step per dB."));
    m_slope = Named(new QDoubleSpinBox(detector), QStringLiteral("detectorSlope"), QStringLiteral("Millivolts per dB"));
    // The box clamps to this range and rounds to one decimal, but only for display: m_detector
    // keeps the number it loaded until OnDetectorChanged copies the box's value into it.
    m_slope->setRange(0.1, 1000);
    m_slope->setDecimals(1);
    m_slope->setSuffix(QStringLiteral(" mV per dB"));
    m_slope->setValue(m_detector.millivoltsPerDb);
    m_slope->setEnabled(m_detector.law == DetectorLaw::Logarithmic);
    detectorLayout->addWidget(m_law);
    detectorLayout->addWidget(m_slope);
    connect(m_law, &QComboBox::currentIndexChanged, this, &CAnalysisDlg::OnDetectorChanged);
    connect(m_slope, &QDoubleSpinBox::valueChanged, this, &CAnalysisDlg::OnDetectorChanged);
    layout->addWidget(detector);
    return controls;
}

// ---- the sweep and the frame ----------------------------------------------------------------------------

void CAnalysisDlg::TakeSweep(const CSweepData& data, const CSweepSettings& settings) {
    // Added at once and not at the next frame, so that averaging and hold take in sweeps that are
    // never drawn on their own.
    m_state.AddSweep(data, settings);
    // A running timer is left alone. Restarting it would push the drawing back with each sweep,
    // and a fast stream would never be drawn. With a 17 ms frame and sweeps at 0, 5, 10 and 15 ms,
    // the first starts the timer and all four are drawn together at 17 ms.
    if (!m_frame.isActive()) m_frame.start();
}

void CAnalysisDlg::ShowState() {
    // A direct call from a control draws what the waiting frame would have drawn, so that frame is
    // cancelled. The next TakeSweep starts the timer again.
    m_frame.stop();
    AnalysisCurves curves;
    curves.scale = m_state.scale;
    const CSweepAverager& averager = m_state.Averager();
    switch (averager.Mode()) {
    case HoldMode::Off: curves.liveName = "Live"; break;
    case HoldMode::Average: curves.liveName = "Average of " + std::to_string(averager.Sweeps()); break;
    case HoldMode::MaxHold: curves.liveName = "Max hold"; break;
    case HoldMode::MinHold: curves.liveName = "Min hold"; break;
    }
    m_holdSweeps->setText(averager.Mode() == HoldMode::Off
                              ? QString()
                              : QStringLiteral("%1 sweeps").arg(averager.Sweeps()));
    const SweepTrace live = m_state.HasSweep() ? m_state.ShownTrace() : SweepTrace{};
    // A trace of fewer than two points is not analysed; the default SweepAnalysis then also
    // replaces the figures of the previous sweep.
    m_analysis = live.volts.size() >= 2 ? AnalyseSweep(live.volts, live.hz, m_detector) : SweepAnalysis{};
    // The live sweep's peak is passed on for the reference and the difference as well, so the
    // curves share one level instead of each being scaled to its own. It has to be read after
    // m_analysis is renewed.
    const double peak = m_analysis.peakVolts;
    curves.live = LevelsOf(live, curves.scale, peak, m_detector);
    const LevelCrossing& band = m_analysis.levels[0];
    // The first level's band is marked only when both of its sides were found: 452000 and 458000
    // give two marks. With a side missing, a cutoff gives one mark if there is one. The optionals
    // are dereferenced only after these tests.
    if (m_state.HasSweep() && band.lowHz && band.highHz) curves.edgesHz = {*band.lowHz, *band.highHz};
    else if (m_state.HasSweep() && m_analysis.cutoffHz) curves.edgesHz = {*m_analysis.cutoffHz};
    if (const auto& reference = m_state.Reference()) {
        curves.referenceName = "Reference (" + m_state.ReferenceOrigin() + ")";
        // The difference takes the place of the reference curve; the two are not drawn together.
        if (m_state.showDifference) curves.difference = DifferenceOf(live, *reference, curves.scale, peak, m_detector);
        else curves.reference = LevelsOf(*reference, curves.scale, peak, m_detector);
    }
    // The curves are moved into the plot and must not be used after this; the table below needs
    // only m_analysis.
    m_plot->SetCurves(std::move(curves));
    ShowTable();
}

void CAnalysisDlg::ShowTable() {
    // Relies on ShowState having just renewed m_analysis. Without a sweep the list is empty, and
    // the loop below then removes every row.
    const std::vector<AnalysisRow> rows = m_state.HasSweep() ? AnalysisRows(m_analysis) : std::vector<AnalysisRow>{};
    const bool clipped = m_state.HasSweep() && m_analysis.clipped;
    // isVisibleTo asks whether the label would show if the window did. isVisible would be false
    // for as long as the window itself is hidden, as it is during construction.
    if (m_clipped->isVisibleTo(this) != clipped) m_clipped->setVisible(clipped);
    // The rows stay and change their texts, so that the list keeps its scroll position and selection.
    while (m_table->topLevelItemCount() > static_cast<int>(rows.size())) delete m_table->takeTopLevelItem(0);
    while (m_table->topLevelItemCount() < static_cast<int>(rows.size())) {
        // Constructing the item with the tree as parent appends it and gives the tree ownership,
        // so the count rises by one on each pass.
        auto* item = new QTreeWidgetItem(m_table);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int row = 0; row < m_table->topLevelItemCount(); ++row) {
        // The two loops above have made the row count equal to rows.size(), so this index stays in
        // range.
        const AnalysisRow& line = rows[static_cast<std::size_t>(row)];
        QTreeWidgetItem* item = m_table->topLevelItem(row);
        const QString texts[] = {QString::fromStdString(line.label),
                                 line.value.empty() ? QStringLiteral("-") : QString::fromStdString(line.value),
                                 QString::fromStdString(line.unit)};
        // Only what changed: each change repaints its row, and most rows stay the same from sweep to sweep.
        for (int column = 0; column < 3; ++column)
            if (item->text(column) != texts[column]) item->setText(column, texts[column]);
    }
}

void CAnalysisDlg::OnHoldChanged() {
    // Both the list and the count box end here, and both are read each time, so either signal
    // passes on a complete setting. The cast needs HOLD_NAMES to keep HoldMode's order.
    const auto mode = static_cast<HoldMode>(m_hold->currentIndex());
    m_holdCount->setEnabled(mode == HoldMode::Average);
    m_state.SetHold(mode, m_holdCount->value());
    ShowState();
}

void CAnalysisDlg::OnDetectorChanged() {
    m_detector.law = m_law->currentIndex() == 0 ? DetectorLaw::Linear : DetectorLaw::Logarithmic;
    m_detector.millivoltsPerDb = m_slope->value();
    m_slope->setEnabled(m_detector.law == DetectorLaw::Logarithmic);
    // Saved on each change and not when the window closes. If saving fails, the new law still
    // applies in this window, because ShowState runs either way.
    const std::error_code error = m_detector.Save(m_profile);
    // A warning needs both an error and a text for it; an error whose text is empty passes
    // silently.
    if (const std::string text = m_profile.WriteFailureText(error); error && !text.empty()) Warn(QString::fromStdString(text));
    ShowState();
}

// ---- the sweep's edges ----------------------------------------------------------------------------------

void CAnalysisDlg::OnEdgeModeChanged() {
    // Refills both fields from the page's sweep, so anything typed but not yet set is dropped. The
    // message is cleared because it spoke of the earlier entry.
    ShowEdges();
    m_edgeMessage->clear();
}

void CAnalysisDlg::ShowEdges() {
    const bool centre = m_edgeMode->currentIndex() == 1;
    m_firstEdgeLabel->setText(centre ? QStringLiteral("&Centre:") : QStringLiteral("&Start:"));
    m_secondEdgeLabel->setText(centre ? QStringLiteral("S&pan:") : QStringLiteral("St&op:"));
    m_firstEdge->setAccessibleName(centre ? QStringLiteral("Centre frequency") : QStringLiteral("Start frequency"));
    m_secondEdge->setAccessibleName(centre ? QStringLiteral("Span") : QStringLiteral("Stop frequency"));
    // Without a way to read the page only the labels and names change, and the fields keep their
    // text.
    if (!m_page.settings) return;
    const CSweepSettings settings = m_page.settings();
    const std::uint32_t start = settings.StartHz();
    const std::uint32_t stop = settings.EndHz();
    // Adding half the span to the start avoids the overflow that start + stop could cause in 32
    // bits. For 452000 to 458001 the span is 6001, its half rounds down to 3000 and the centre is
    // 455000. The subtraction is unsigned, so stop must not lie below start.
    m_firstEdge->setText(HzText(centre ? start + (stop - start) / 2 : start));
    m_secondEdge->setText(HzText(centre ? stop - start : stop));
}

void CAnalysisDlg::OnSetEdges() {
    const std::optional<std::uint32_t> first = ParseFrequencyHz(m_firstEdge->text().toStdString());
    const std::optional<std::uint32_t> second = ParseFrequencyHz(m_secondEdge->text().toStdString());
    // Both fields must parse before anything is touched; on failure the sweep and the typed text
    // stay as they are.
    if (!first || !second) {
        m_edgeMessage->setText(QStringLiteral("Type frequencies such as 455000, 455k, 10.7M or 455 kHz."));
        return;
    }
    if (!m_page.settings || !m_page.apply) return;
    // Starts from the page's present settings, so that only what the edge functions change differs
    // when the copy is handed back.
    CSweepSettings settings = m_page.settings();
    const EdgeChange change = m_edgeMode->currentIndex() == 1 ? SetCentreSpan(settings, *first, *second)
                                                              : SetStartStop(settings, *first, *second);
    if (change.ok) m_page.apply(settings);
    // A message can accompany success as well as failure; an empty one means there was nothing to
    // remark on.
    m_edgeMessage->setText(change.message.empty() ? QStringLiteral("The sweep is set as typed.")
                                                  : QString::fromStdString(change.message));
    // On success the fields are read back from the page and show the sweep it now has in plain
    // hertz, so a typed "455k" is replaced by digits. After a refusal the typed text stays for
    // correcting.
    if (change.ok) {
        const QString message = m_edgeMessage->text();
        ShowEdges();
        m_edgeMessage->setText(message);
    }
}

// ---- the reference --------------------------------------------------------------------------------------

void CAnalysisDlg::ShowReferenceControls() {
    // Also called by the constructor, because the state outlives the window and may already hold a
    // reference from an earlier one.
    const bool has = m_state.Reference().has_value();
    m_saveReference->setEnabled(has);
    // Disabling the box leaves its tick and m_state.showDifference alone. The choice has no effect
    // without a reference, since ShowState looks for one first, and it applies again once one is
    // stored.
    m_difference->setEnabled(has);
    m_referenceOrigin->setText(has ? QStringLiteral("Reference: %1").arg(QString::fromStdString(m_state.ReferenceOrigin()))
                                   : QStringLiteral("No reference stored"));
}

void CAnalysisDlg::OnStoreReference() {
    if (!m_state.HasSweep()) return;
    // The origin appears in two places: "Reference: stored at 14:05:09" under the buttons and
    // "Reference (stored at 14:05:09)" as the curve's name.
    m_state.StoreShownAsReference("stored at " + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString());
    ShowReferenceControls();
    ShowState();
}

void CAnalysisDlg::OnSaveReference() {
    if (!m_state.Reference()) return;
    const QString path = ChooseFile(QStringLiteral("Save Reference"), SweepFileFilter(SweepFile::Csv), true);
    if (path.isEmpty()) return;
    if (const std::error_code error = fileio::WriteFileAtomically(FilePath(path), m_state.ReferenceCsv()))
        Warn(dialogs::CannotWriteMessage(path, error));
}

void CAnalysisDlg::OnLoadReference() {
    const QString path = ChooseFile(QStringLiteral("Load Reference"), SweepFileFilter(SweepFile::Csv), false);
    if (path.isEmpty()) return;
    std::error_code error;
    // An empty result covers any failure to read, with the cause in error; the size limit is
    // passed along with the path.
    const std::optional<std::string> text = fileio::ReadWholeFile(FilePath(path), &error, MAX_REFERENCE_BYTES);
    if (!text) {
        Warn(dialogs::CannotReadMessage(path, error));
        return;
    }
    std::string problem;
    // Parsed into a local first, so a file that is refused leaves the present reference in place.
    std::optional<SweepTrace> trace = ParseSweepCsv(*text, problem);
    if (!trace) {
        Warn(QStringLiteral("%1 is no sweep saved by this program: %2").arg(path, QString::fromStdString(problem)));
        return;
    }
    // Only the file's name without its folder becomes the origin. The trace is moved from here and
    // must not be read afterwards.
    m_state.SetReference(std::move(*trace), *text, QFileInfo(path).fileName().toStdString());
    ShowReferenceControls();
    ShowState();
}

// ---- saving ---------------------------------------------------------------------------------------------

void CAnalysisDlg::OnSaveAnalysis() {
    if (!m_state.HasSweep()) return;
    // Taken before the file dialog opens: sweeps keep arriving behind it.
    ShowState();
    // ShowState ran just above because m_analysis can lag behind m_state by up to a frame; without
    // it the table could miss sweeps already taken.
    const SweepSnapshot sweep{m_state.LastData(), m_state.LastSettings(), {}};
    // Formatted to text now, since a frame drawn while the file dialog is open would overwrite
    // m_analysis.
    const std::string table = FormatAnalysisCsv(m_analysis);
    const QString path = ChooseFile(QStringLiteral("Save Analysis"), SweepFileFilter(SweepFile::Csv), true);
    if (path.isEmpty()) return;
    // SaveSweep answers with the failure's text, empty on success. The table is written only after
    // the sweep, so a failed sweep does not leave a new table without its data.
    if (const QString failure = SaveSweep(sweep, SweepFile::Csv, path); !failure.isEmpty()) {
        Warn(failure);
        return;
    }
    const QString tablePath = AnalysisFileFor(path);
    if (const std::error_code error = fileio::WriteFileAtomically(FilePath(tablePath), table))
        Warn(dialogs::CannotWriteMessage(tablePath, error));
}

void CAnalysisDlg::OnSavePlot() {
    // The picture is taken before the dialog opens, so it shows the plot as it was at the click
    // and not the sweeps drawn while a name is chosen.
    const SweepSnapshot picture{{}, {}, m_plot->Image()};
    const QString path = ChooseFile(QStringLiteral("Save Plot"), SweepFileFilter(SweepFile::Png), true);
    if (path.isEmpty()) return;
    if (const QString failure = SaveSweep(picture, SweepFile::Png, path); !failure.isEmpty()) Warn(failure);
}

QString CAnalysisDlg::ChooseFile(const QString& title, const QString& filter, bool save) {
    // A chooser set through SetFileChooser replaces the dialog entirely, and its answer is
    // returned unchanged; an empty path means cancel to the callers.
    if (m_chooseFile) return m_chooseFile(title, filter, save);
    QFileDialog dialog(this, title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    // The suffix is judged from the filter's text, so a picture filter must contain "*.png"; any
    // other filter gives csv. A name typed as "plot" then comes back as "plot.png".
    dialog.setDefaultSuffix(filter.contains(QStringLiteral("*.png")) ? QStringLiteral("png") : QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// Blocks the caller until the user answers, but timers and incoming sweeps are still served
// meanwhile, so m_analysis may have changed on return.
void CAnalysisDlg::Warn(const QString& text) { QMessageBox::warning(this, QStringLiteral("Error"), text); }

// ---- the window's place ---------------------------------------------------------------------------------

void CAnalysisDlg::RestoreGeometry() {
    // The geometry is binary and the profile holds strings, hence Base64 both here and in
    // SaveGeometry.
    const QByteArray saved =
        QByteArray::fromBase64(QByteArray::fromStdString(m_profile.GetString(SECTION, GEOMETRY_KEY, "")));
    // restoreGeometry returns false for data it does not recognise, so a damaged entry falls back
    // to the first size just as a missing one does.
    if (saved.isEmpty() || !restoreGeometry(saved)) resize(FIRST_SIZE);
}

void CAnalysisDlg::SaveGeometry() {
    const std::error_code error = m_profile.WriteString(SECTION, GEOMETRY_KEY, saveGeometry().toBase64().toStdString());
    if (const std::string text = m_profile.WriteFailureText(error); error && !text.empty()) Warn(QString::fromStdString(text));
}

void CAnalysisDlg::closeEvent(QCloseEvent* event) {
    // Saved before the base class handles the event, because that handling goes on to hide the
    // window.
    SaveGeometry();
    QDialog::closeEvent(event);
}

// QDialog's accept and reject both end in done, so saving here covers those ways out too, again
// before the window is hidden.
void CAnalysisDlg::done(int result) {
    // Esc ends here without a close event.
    SaveGeometry();
    QDialog::done(result);
}

}  // namespace afm
