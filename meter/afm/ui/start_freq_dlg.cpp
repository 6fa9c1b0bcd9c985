#include "afm/ui/start_freq_dlg.h"

// Project
#include "common/ui/dialog_template.h"

// Qt
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

// Standard
#include <charconv>
#include <limits>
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
    {ID_START_HZ, ControlKind::NumberEdit, "", 62, 7, 64, 14},
    {-1, ControlKind::Label, "Hz", 130, 13, 9, 8},
    {-1, ControlKind::Label, DEVIATION_LABEL, 7, 31, 31, 8, dialogs::kFitText},
    {ID_DEVIATION_HZ, ControlKind::NumberEdit, "", 62, 25, 64, 14},
    {-1, ControlKind::Label, "Hz", 130, 31, 9, 8},
    {ID_OK, ControlKind::DefaultPushButton, "OK", 7, 53, 50, 14},
    {ID_CANCEL, ControlKind::PushButton, "Cancel", 89, 53, 50, 14},
};
// Named for what it asks, so that the window list and a screen reader say what is open.
constexpr dialogs::DialogTemplate kTemplate{204, "Start Frequency", 146, 74, kControls};

constexpr const char* MESSAGE_CAPTION = "Meter";
constexpr const char* ENTER_POSITIVE_INTEGER = "Please enter a positive integer.";

struct ReadNumber {
    std::optional<std::uint32_t> value;
    // What the user is told when there is no value.
    std::string problem;
};

// An unsigned decimal number of 32 bits: digits only, nothing else. A number that is one but does not fit
// is told as too large: it is a positive integer, and the user needs to know the limit.
ReadNumber UnsignedDecimal(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (!text.empty() && error == std::errc::result_out_of_range && stop == end) {
        return {std::nullopt, "The number is too large: the largest is " +
                                  std::to_string(std::numeric_limits<std::uint32_t>::max()) + "."};
    }
    if (text.empty() || error != std::errc() || stop != end) return {std::nullopt, ENTER_POSITIVE_INTEGER};
    return {value, {}};
}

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
        box->setAccessibleDescription(QStringLiteral("In whole hertz"));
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

std::optional<std::uint32_t> CStartFreqDlg::ReadHz(int id) {
    auto* box = dialogs::ControlAs<QLineEdit>(this, id);
    const ReadNumber number = UnsignedDecimal(box->text().toStdString());
    if (!number.value) {
        QMessageBox::warning(this, MESSAGE_CAPTION, QString::fromStdString(number.problem));
        box->setFocus();
        box->selectAll();
    }
    return number.value;
}

void CStartFreqDlg::accept() {
    const std::optional<std::uint32_t> start = ReadHz(ID_START_HZ);
    if (!start) return;
    const std::optional<std::uint32_t> deviation = ReadHz(ID_DEVIATION_HZ);
    if (!deviation) return;
    startHz = *start;
    deviationHz = *deviation;
    // Refused values stay in the boxes, for the user to correct.
    if (const std::optional<std::string> refusal = m_confirm ? m_confirm(startHz, deviationHz) : std::nullopt) {
        QMessageBox::warning(this, MESSAGE_CAPTION, QString::fromStdString(*refusal));
        return;
    }
    QDialog::accept();
}

}  // namespace afm
