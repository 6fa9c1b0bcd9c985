#include "afm/ui/start_freq_dlg.h"

// Project
#include "afm/frequency_text.h"
#include "common/ui/dialog_template.h"

// Qt
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QValidator>

// Standard
#include <utility>

namespace afm {

namespace {

using dialogs::ControlKind;

constexpr int ID_START_HZ = 1048;
constexpr int ID_DEVIATION_HZ = 1049;
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;
constexpr const char* START_LABEL = "Start frequency";
constexpr const char* DEVIATION_LABEL = "Deviation";

constexpr dialogs::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, START_LABEL, 7, 13, 52, 8, dialogs::kFitText},
    {ID_START_HZ, ControlKind::LineEdit, "", 62, 7, 64, 14},
    {-1, ControlKind::Label, "Hz", 130, 13, 9, 8},
    {-1, ControlKind::Label, DEVIATION_LABEL, 7, 31, 31, 8, dialogs::kFitText},
    {ID_DEVIATION_HZ, ControlKind::LineEdit, "", 62, 25, 64, 14},
    {-1, ControlKind::Label, "Hz", 130, 31, 9, 8},
    {ID_OK, ControlKind::DefaultPushButton, "OK", 7, 53, 50, 14},
    {ID_CANCEL, ControlKind::PushButton, "Cancel", 89, 53, 50, 14},
};
// Named for what it asks, so that the window list and a screen reader say what is open.
constexpr dialogs::DialogTemplate kTemplate{204, "Start Frequency", 146, 74, kControls};

constexpr const char* MESSAGE_CAPTION = "Meter";
constexpr const char* ENTER_POSITIVE_INTEGER = "Please enter a positive integer.";

// Said when a box that holds something does not read as a frequency.
constexpr const char* FREQUENCY_FORMS = "A frequency may also have a unit: 455k, 10.7M or 455 kHz.";

// Refuses a character that no frequency holds; the text itself is read on OK, where a frequency still
// being typed ("10 kH") or one out of order is told of.
class CFrequencyValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        const std::string text = input.toStdString();
        for (const QChar c : input) {
            if (c.unicode() > 0x7F || !IsFrequencyCharacter(static_cast<char>(c.unicode()))) return Invalid;
        }
        return ReadFrequencyHz(text) ? Acceptable : Intermediate;
    }
};

}  // namespace

CStartFreqDlg::CStartFreqDlg(Confirm confirm, QWidget* parent) : QDialog(parent), m_confirm(std::move(confirm)) {
    dialogs::BuildDialog(this, kTemplate);
    // Each box is labelled by the text before it, for a screen reader; the unit after it goes in the
    // description.
    const std::pair<const char*, int> labels[] = {{START_LABEL, ID_START_HZ}, {DEVIATION_LABEL, ID_DEVIATION_HZ}};
    for (const auto& [text, id] : labels) {
        auto* box = dialogs::ControlAs<QLineEdit>(this, id);
        for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->text() == QLatin1String(text)) label->setBuddy(box);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setValidator(new CFrequencyValidator(box));
        connect(box, &QLineEdit::inputRejected, this, [] { QApplication::beep(); });
        box->setAccessibleDescription(QStringLiteral("In hertz, or with a unit: 455k, 10.7M, 455 kHz"));
    }
    connect(dialogs::ControlAs<QPushButton>(this, ID_OK), &QPushButton::clicked, this, &CStartFreqDlg::accept);
    connect(dialogs::ControlAs<QPushButton>(this, ID_CANCEL), &QPushButton::clicked, this, &CStartFreqDlg::reject);
}

void CStartFreqDlg::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        dialogs::ControlAs<QLineEdit>(this, ID_START_HZ)->setText(QString::number(startHz));
        dialogs::ControlAs<QLineEdit>(this, ID_DEVIATION_HZ)->setText(QString::number(deviationHz));
    }
    QDialog::showEvent(event);
}

std::optional<std::uint64_t> CStartFreqDlg::ReadHz(int id) {
    auto* box = dialogs::ControlAs<QLineEdit>(this, id);
    const QString text = box->text().trimmed();
    const std::optional<std::uint64_t> hz = ReadFrequencyHz(text.toStdString());
    if (!hz) {
        const QString problem = QString::fromLatin1(ENTER_POSITIVE_INTEGER);
        QMessageBox::warning(this, MESSAGE_CAPTION,
                             text.isEmpty() ? problem : problem + '\n' + QString::fromLatin1(FREQUENCY_FORMS));
        box->setFocus();
        box->selectAll();
    }
    return hz;
}

void CStartFreqDlg::accept() {
    const std::optional<std::uint64_t> start = ReadHz(ID_START_HZ);
    if (!start) return;
    const std::optional<std::uint64_t> deviation = ReadHz(ID_DEVIATION_HZ);
    if (!deviation) return;
    // Refused values stay in the boxes, for the user to correct.
    if (const std::optional<std::string> refusal = m_confirm ? m_confirm(*start, *deviation) : std::nullopt) {
        QMessageBox::warning(this, MESSAGE_CAPTION, QString::fromStdString(*refusal));
        return;
    }
    // Taken values lie within the generator's reach, far inside 32 bits.
    startHz = static_cast<std::uint32_t>(*start);
    deviationHz = static_cast<std::uint32_t>(*deviation);
    QDialog::accept();
}

}  // namespace afm
