#include "afm/ui/afm_dlg.h"

// Project
#include "afm/plot_frame.h"
#include "afm/plot_summary.h"
#include "afm/ui/analysis_dlg.h"
#include "afm/ui/gain_track.h"
#include "afm/ui/readout_text.h"
#include "afm/ui/response_plot.h"
#include "afm/ui/start_freq_dlg.h"
#include "common/dialog_units.h"
#include "common/ui/arrow_spin.h"
#include "common/ui/dialog_template.h"
#include "common/ui/spoken_notice.h"
#include "pages/page_size.h"
#include "session/sweep_model.h"

// Qt
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

// Standard
#include <algorithm>
#include <utility>

namespace afm {

namespace {

using dialogs::ControlKind;
using session::SweepWord;

constexpr int IDD_AFM = 136;
constexpr int ID_PLOT = 1006;
constexpr int ID_MARKER_READOUT = 1024;
constexpr int ID_EXTREMES_READOUT = 1044;
constexpr int ID_GAIN = 1043;
constexpr int ID_ENTER = 1042;
constexpr const char* START_GROUP = "Start frequency";
constexpr const char* STEP_GROUP = "Deviation";

constexpr dialogs::ControlTemplate kControls[] = {
    {ID_PLOT, ControlKind::Custom, "", 7, 7, 512, 256},
    {ID_MARKER_READOUT, ControlKind::Custom, "", 7, 267, 141, 92},
    {ID_GAIN, ControlKind::VerticalTrackBar, "", 153, 268, 25, 91},
    {-1, ControlKind::GroupBox, START_GROUP, 183, 273, 71, 85},
    {1017, ControlKind::ArrowSpin, "", 191, 289, 54, 14},
    {1016, ControlKind::ArrowSpin, "", 191, 305, 54, 14},
    {1014, ControlKind::ArrowSpin, "", 191, 321, 54, 14},
    {1020, ControlKind::ArrowSpin, "", 191, 337, 54, 14},
    {-1, ControlKind::GroupBox, STEP_GROUP, 258, 274, 71, 85},
    {1013, ControlKind::ArrowSpin, "", 265, 290, 54, 18},
    {1011, ControlKind::ArrowSpin, "", 265, 312, 54, 18},
    {1012, ControlKind::ArrowSpin, "", 265, 334, 54, 18},
    {ID_EXTREMES_READOUT, ControlKind::Custom, "", 333, 267, 121, 92},
    {ID_ENTER, ControlKind::PushButton, "ENTER", 460, 267, 59, 35},
};

// Each spin button steps one byte of the start or step word, the most significant byte at the top of its
// group. Listed in the order in which the spins are set after the start frequency dialog. A screen reader
// names a spin by its group and the byte's place from the top ("Start frequency byte 1"), as the user sees
// them.
struct SpinBinding {
    int id;
    int maximum;  // the spins start at 0
    const char* group;
    int number;  // from 1 at the top of the group
    int count;   // the bytes of the group
    SweepWord word;
    std::size_t index;  // of the word's byte, the most significant 0
};
constexpr SpinBinding SPINS[] = {
    {1013, 42, STEP_GROUP, 1, 3, SweepWord::Step, 0},    {1011, 255, STEP_GROUP, 2, 3, SweepWord::Step, 1},
    {1012, 255, STEP_GROUP, 3, 3, SweepWord::Step, 2},   {1017, 84, START_GROUP, 1, 4, SweepWord::Start, 0},
    {1016, 255, START_GROUP, 2, 4, SweepWord::Start, 1}, {1014, 255, START_GROUP, 3, 4, SweepWord::Start, 2},
    {1020, 255, START_GROUP, 4, 4, SweepWord::Start, 3},
};

// Shift with an arrow key moves the marker this many points at a time.
constexpr int MARKER_BIG_STEP = 10;
// The focus ring around the plot: in the page's margin, clear of the picture.
constexpr int FOCUS_RING_GAP = 1;
constexpr int FOCUS_RING_WIDTH = 2;

constexpr int READOUT_CELL_HEIGHT = 23;
// The marker as a screen reader says it while it moves: often enough to follow a key held down, each
// cutting off the one before.
constexpr pacing::Milliseconds MARKER_SPOKEN_INTERVAL{500};
// The notice sits in the plot's top-left corner, in the plot's own yellow on black.
constexpr int NOTICE_MARGIN = 6;

// "Courier New" in bold with a character cell 23 pixels high. The cell of a pixel size depends on the face
// that the name resolves to, so the size is found from the metrics: the smallest whose cell is that high.
QFont ReadoutFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(QFont::Bold);
    for (int pixels = 1; pixels <= READOUT_CELL_HEIGHT; ++pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() >= READOUT_CELL_HEIGHT) break;
    }
    return font;
}

}  // namespace

CAfmDlg::CAfmDlg(settings::CProfile profile, QWidget* parent, session::CSweepModel* model)
    : QWidget(parent),
      m_profile(std::move(profile)),
      m_ownModel(model ? nullptr : std::make_unique<session::CSweepModel>()),
      m_model(model ? model : m_ownModel.get()),
      m_readoutFont(ReadoutFont()) {
    setObjectName(dialogs::ResourceName(IDD_AFM));
    // The analysis keeps the sweeps it has taken; the page itself starts again, as the settings file and the
    // start-up curve have it.
    m_model->LoadSettings(m_profile);
    m_model->FillDemoCurve();

    const auto makeCustom = [this](const dialogs::ControlTemplate& control, QWidget* parent) -> QWidget* {
        if (control.id == ID_PLOT) return m_plot = new CResponsePlot(Settings().marker, parent);
        auto* readout = new CReadoutText(parent);
        readout->setFont(m_readoutFont);
        if (control.id == ID_MARKER_READOUT) {
            m_markerReadout = readout;
            readout->setAccessibleDescription(QStringLiteral("Marker readout"));
        } else {
            m_extremesReadout = readout;
            readout->setAccessibleDescription(QStringLiteral("Maximum and minimum readout"));
        }
        return readout;
    };
    dialogs::BuildControls(this, kControls, makeCustom);
    setFixedSize(dialogs::DluToPixelsX(pages::PAGE_WIDTH_DLU), dialogs::DluToPixelsY(pages::PAGE_HEIGHT_DLU));

    for (const SpinBinding& binding : SPINS) {
        auto* spin = dialogs::ControlAs<dialogs::CArrowSpin>(this, binding.id);
        spin->setAccessibleName(QStringLiteral("%1 byte %2").arg(binding.group).arg(binding.number));
        spin->setAccessibleDescription(
            QStringLiteral("Byte %1 of %2, the most significant first").arg(binding.number).arg(binding.count));
        spin->SetRange(0, binding.maximum);
        connect(spin, &dialogs::CArrowSpin::positionMoved, this,
                [this, id = binding.id](int position) { OnSpinMoved(id, position); });
    }
    ShowSpinPositions();

    auto* gain = dialogs::ControlAs<QSlider>(this, ID_GAIN);
    ExposeGainTrackBar(gain);
    gain->setRange(0, GAIN_POSITIONS - 1);
    gain->setValue(TrackPosition(Settings().gain));
    connect(gain, &QSlider::valueChanged, this, &CAfmDlg::OnGainMoved);

    auto* enter = dialogs::ControlAs<QPushButton>(this, ID_ENTER);
    enter->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    enter->setToolTip(QStringLiteral("Type the start frequency and the deviation in hertz (Alt+E)"));
    connect(enter, &QPushButton::clicked, this, &CAfmDlg::OnEnter);

    m_plotRect = m_plot->geometry();
    m_plot->installEventFilter(this);
    m_plot->setAccessibleName(QStringLiteral("Response plot"));
    m_plot->SetDescribe([this] { return QString::fromStdString(PlotSummary(m_model->Data(), Settings())); });
    connect(m_plot, &CResponsePlot::cleared, this, &CAfmDlg::DrawResponse);

    // The plot's own actions: the main window lists them in its context menu over the plot, and Ctrl+S
    // works wherever the focus is while the page is shown.
    auto* saveCsv = new QAction(QStringLiteral("Save Sweep as &CSV..."), m_plot);
    saveCsv->setShortcut(QKeySequence::Save);
    saveCsv->setShortcutContext(Qt::WindowShortcut);
    connect(saveCsv, &QAction::triggered, this, [this] { OnSaveSweep(SweepFile::Csv); });
    auto* savePng = new QAction(QStringLiteral("Save Plot as &PNG..."), m_plot);
    connect(savePng, &QAction::triggered, this, [this] { OnSaveSweep(SweepFile::Png); });
    // The analysis opens in its own window; Alt+N for "A&nalysis", the letters of the page's buttons and the
    // main window's being taken.
    auto* analysisAction = new QAction(QStringLiteral("A&nalysis..."), m_plot);
    analysisAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_N));
    analysisAction->setShortcutContext(Qt::WindowShortcut);
    analysisAction->setToolTip(QStringLiteral("Open the sweep analysis window (Alt+N)"));
    connect(analysisAction, &QAction::triggered, this, &CAfmDlg::OnAnalysis);
    m_plot->addActions({saveCsv, savePng, analysisAction});
    m_plot->setToolTip(QStringLiteral("Right-click for the plot's menu; Alt+N opens the sweep analysis"));
    m_markerTelling =
        new dialogs::CPacedTelling(m_plot, "marker", MARKER_SPOKEN_INTERVAL, false, pacing::CSpeechQueue::When::AtOnce);
    // Over the plot, but the plot keeps the pointer: the marker can be dragged through the notice.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("readingNotice"));
    m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_notice->setStyleSheet(QStringLiteral("QLabel { color: #ffff00; background: #000000; border: 1px solid #ffff00;"
                                           " padding: 4px; font-weight: bold; }"));
    m_notice->move(m_plotRect.topLeft() + QPoint(NOTICE_MARGIN, NOTICE_MARGIN));
    // Filled now rather than by the first paint, so that no paint ever changes a text.
    UpdateReadouts();
    ShowNotice();
    m_model->OnBlock([this] { OnBlock(); });
    m_model->OnDraw([this] { DrawResponse(); });
}

CAfmDlg::~CAfmDlg() {
    // The model outlives the page: nothing of it may call the page any more.
    m_model->OnBlock({});
    m_model->OnDraw({});
    // The window goes with the page; its place is kept for the next time.
    if (m_analysisDlg && m_analysisDlg->isVisible()) m_analysisDlg->SaveGeometry();
}

const CSweepSettings& CAfmDlg::Settings() const { return m_model->Settings(); }

void CAfmDlg::OnAnalysis() {
    if (!m_analysisDlg) {
        CAnalysisDlg::PageSweep sweep{[this] { return Settings(); },
                                      [this](const CSweepSettings& settings) {
                                          m_model->SetWords(settings);
                                          ShowSpinPositions();
                                          DrawResponse();
                                      }};
        m_analysisDlg = new CAnalysisDlg(m_model->Analysis(), m_profile, std::move(sweep), this);
    }
    // The window opens on the sweep that the page shows, once: a block it has taken already would count
    // twice in an average.
    if (m_bBlockForAnalysis) m_analysisDlg->TakeSweep(m_model->Data(), Settings());
    m_bBlockForAnalysis = false;
    m_analysisDlg->show();
    m_analysisDlg->raise();
    m_analysisDlg->activateWindow();
}

CAnalysisDlg* CAfmDlg::AnalysisWindow() const {
    return m_analysisDlg && m_analysisDlg->isVisible() ? m_analysisDlg.data() : nullptr;
}

void CAfmDlg::ShowMeasuring(pages::Measuring measuring) {
    // A block from before the link started running again is no sweep of this run.
    if (measuring == pages::Measuring::Running && m_measuring != pages::Measuring::Running) m_bMeasured = false;
    m_measuring = measuring;
    ShowNotice();
}

QString CAfmDlg::NoticeText() const {
    const QString reading = ReadingNoticeText();
    // Without the generator's clock no frequency can be known, live sweep or not: the readouts' 0 Hz and the
    // plot's axis would pass for frequencies.
    const std::optional<std::string> clock = Settings().ClockProblem(m_profile.File().string());
    if (!clock) return reading;
    const QString problem = QString::fromStdString(*clock) + QStringLiteral(" Until then every frequency reads 0 Hz.");
    return reading.isEmpty() ? problem : reading + '\n' + problem;
}

QString CAfmDlg::ReadingNoticeText() const {
    const pages::ReadingNotice notice = pages::DescribeReading(m_measuring, m_bMeasured, "sweep");
    if (notice.live || m_model->HasBlock()) return QString::fromStdString(notice.text);
    // Before any block the curve is the made-up one the page starts with, believable readouts and all.
    switch (m_measuring) {
    case pages::Measuring::Running:
        return QStringLiteral("Demo curve: waiting for the first sweep...");
    case pages::Measuring::Lost:
        return QStringLiteral("Demo curve, not measured: the link is lost. Press Connect to try again.");
    case pages::Measuring::Idle:
        return QStringLiteral("Demo curve, not measured: the link is up. Press Connect to measure.");
    case pages::Measuring::Stopped:
        break;
    }
    return QStringLiteral("Demo curve, not measured. Press Connect to start.");
}

void CAfmDlg::ShowNotice() {
    const QString text = NoticeText();
    m_notice->setText(text);
    dialogs::Tell(this, QString::fromStdString(pacing::NewLines(m_toldNotice.toStdString(), text.toStdString())));
    m_toldNotice = text;
    // On one line where the plot is wide enough, else wrapped at its width.
    const int widest = m_plotRect.width() - 2 * NOTICE_MARGIN;
    m_notice->setWordWrap(false);
    const QSize line = m_notice->sizeHint();
    m_notice->setWordWrap(line.width() > widest);
    const int width = std::min(line.width(), widest);
    m_notice->setFixedSize(width, line.width() > widest ? m_notice->heightForWidth(width) : line.height());
    m_notice->setVisible(!text.isEmpty());
    m_notice->raise();
    // A disabled readout draws its text greyed: one that is no reading of this run of the link.
    const bool live = ReadingNoticeText().isEmpty();
    m_markerReadout->setEnabled(live);
    m_extremesReadout->setEnabled(live);
}

void CAfmDlg::OnBlock() {
    // Nothing is done for the analysis while its window is closed.
    m_bBlockForAnalysis = !(m_analysisDlg && m_analysisDlg->isVisible());
    if (!m_bBlockForAnalysis) m_analysisDlg->TakeSweep(m_model->Data(), Settings());
    if (!m_bMeasured) {
        m_bMeasured = true;
        ShowNotice();
    }
}

void CAfmDlg::DrawResponse() {
    m_plot->DrawResponse(m_model->Data(), Settings().gain, Settings().marker);
    UpdateReadouts();
}

void CAfmDlg::MoveMarker(int x) { MoveMarkerTo(MarkerForX(x, m_plotRect.left(), m_plotRect.left() + m_plotRect.width())); }

void CAfmDlg::MoveMarkerTo(std::uint16_t point) {
    m_model->SetMarker(point);
    m_plot->MoveMarker(Settings().marker);
    UpdateReadouts();
    if (m_plot->hasFocus()) m_markerTelling->Offer(QString::fromStdString(MarkerSpoken(m_model->Data(), Settings())));
}

void CAfmDlg::UpdateReadouts() {
    m_markerReadout->SetText(m_model->Data().FormatMarkerText(Settings()));
    m_extremesReadout->SetText(m_model->Data().FormatExtremesText(Settings()));
    m_plot->AnnounceSummary();
}

void CAfmDlg::ShowSpinPositions() {
    // A byte outside its spin's range (from the settings file or the dialog) keeps its value; the spin
    // stands at the nearest end of its range until the user moves it.
    for (const SpinBinding& binding : SPINS) {
        dialogs::ControlAs<dialogs::CArrowSpin>(this, binding.id)
            ->SetPosition(m_model->WordByte(binding.word, binding.index));
    }
}

void CAfmDlg::OnSpinMoved(int id, int position) {
    const auto binding = std::ranges::find(SPINS, id, &SpinBinding::id);
    m_model->SetWordByte(binding->word, binding->index, static_cast<std::uint8_t>(position));
    DrawResponse();
}

void CAfmDlg::OnGainMoved(int position) {
    m_model->SetGain(GainAt(position));
    DrawResponse();
}

void CAfmDlg::OnEnter() {
    CStartFreqDlg dialog(
        [this](std::uint64_t startHz, std::uint64_t deviationHz) {
            if (std::optional<std::string> refusal = Settings().RefusalFromHz(startHz, deviationHz)) return refusal;
            return m_model->SetFromHz(static_cast<std::uint32_t>(startHz), static_cast<std::uint32_t>(deviationHz));
        },
        this);
    dialog.startHz = Settings().StartHz();
    dialog.deviationHz = static_cast<std::uint32_t>(Settings().DeltaHz());
    if (dialog.exec() != QDialog::Accepted) return;
    ShowSpinPositions();
    DrawResponse();
}

void CAfmDlg::SaveSettings() {
    const std::error_code error = m_model->SaveSettings(m_profile);
    // Empty for a file that the window said at its opening it would leave alone.
    if (const std::string text = m_profile.WriteFailureText(error); error && !text.empty())
        QMessageBox::warning(this, "Error", QString::fromStdString(text));
}

// ---- saving ---------------------------------------------------------------------------------------------

SweepSnapshot CAfmDlg::Snapshot() const { return {m_model->Data(), Settings(), m_plot->Picture().Image()}; }

void CAfmDlg::OnSaveSweep(SweepFile kind) {
    // Taken before the dialog opens: sweeps keep arriving behind it.
    const SweepSnapshot snapshot = Snapshot();
    const QString path = ChooseFile(kind);
    if (path.isEmpty()) return;
    if (const QString failure = SaveSweep(snapshot, kind, path); !failure.isEmpty())
        QMessageBox::warning(this, "Error", failure);
}

QString CAfmDlg::ChooseFile(SweepFile kind) {
    if (m_chooseFile) return m_chooseFile(kind);
    QFileDialog dialog(this, kind == SweepFile::Csv ? QStringLiteral("Save Sweep") : QStringLiteral("Save Plot"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(SweepFileFilter(kind));
    dialog.setDefaultSuffix(SweepFileSuffix(kind));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// ---- the marker by mouse and by key -------------------------------------------------------------------

bool CAfmDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_plot) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (OnPlotKey(*static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::ContextMenu:
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            RaiseMenuAtMarker(static_cast<QContextMenuEvent*>(event)->modifiers());
            return true;
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update(FocusRing());
        break;
    default:
        break;
    }
    const auto pagePoint = [this, event] {
        return m_plot->mapToParent(static_cast<QMouseEvent*>(event)->position().toPoint());
    };
    switch (event->type()) {
    // A quick second press comes as a double click; it is a press all the same.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) OnLButtonDown(pagePoint());
        break;
    case QEvent::MouseMove:
        OnMouseMove(pagePoint());
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) OnLButtonUp();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The plot holds the pointer from the press to the release on its own, so moves outside it and the release
// anywhere still arrive here.
void CAfmDlg::OnLButtonDown(QPoint point) {
    if (!m_plotRect.contains(point)) return;
    m_dragging = true;
    m_plot->setCursor(Qt::CrossCursor);
    MoveMarker(point.x());
}

void CAfmDlg::OnMouseMove(QPoint point) {
    if (m_dragging && m_plotRect.contains(point)) MoveMarker(point.x());
}

void CAfmDlg::OnLButtonUp() {
    if (!m_dragging) return;
    m_dragging = false;
    m_plot->unsetCursor();
}

// Left and Right move the marker by a point, with Shift by ten, Home and End to the ends: the same move as
// a press on that point, stopping at the ends.
bool CAfmDlg::OnPlotKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) return false;
    const int step = modifiers == Qt::ShiftModifier ? MARKER_BIG_STEP : 1;
    int point = Settings().marker;
    switch (key.key()) {
    case Qt::Key_Left: point -= step; break;
    case Qt::Key_Right: point += step; break;
    case Qt::Key_Home: point = 0; break;
    case Qt::Key_End: point = PLOT_POINTS - 1; break;
    default: return false;
    }
    point = std::clamp(point, 0, PLOT_POINTS - 1);
    if (point != Settings().marker) MoveMarkerTo(static_cast<std::uint16_t>(point));
    return true;
}

// The Menu key (or Shift+F10) asks for the menu where the focus is: the plot's menu comes up at the marker,
// from the same handler as a right click there, wherever the pointer happens to be.
void CAfmDlg::RaiseMenuAtMarker(Qt::KeyboardModifiers modifiers) {
    const CPlotFrame frame(m_plot->width(), m_plot->height(), PLOT_FULL_RANGE);
    const QPoint atMarker(std::clamp(frame.DeviceX(Settings().marker), 0, std::max(0, m_plot->width() - 1)),
                          m_plot->height() / 2);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, m_plot->mapToParent(atMarker), m_plot->mapToGlobal(atMarker),
                           modifiers);
    QCoreApplication::sendEvent(this, &menu);
}

QRegion CAfmDlg::FocusRing() const {
    const int outside = FOCUS_RING_GAP + FOCUS_RING_WIDTH;
    return QRegion(m_plotRect.adjusted(-outside, -outside, outside, outside)) - QRegion(m_plotRect);
}

void CAfmDlg::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!m_plot->hasFocus()) return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), FOCUS_RING_WIDTH);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const int middle = FOCUS_RING_GAP + FOCUS_RING_WIDTH / 2;
    painter.drawRect(QRectF(m_plotRect).adjusted(-middle, -middle, middle, middle));
}

}  // namespace afm
