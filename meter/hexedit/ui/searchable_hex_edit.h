#pragma once

// The hex view with Go To and Find: Ctrl+G goes to an address, Ctrl+F finds bytes or text, F3 and
// Shift+F3 find the same again forward and back; the context menu offers the same, followed by whatever
// actions its owner has added to the view (QWidget::addAction). What the user should hear of, a search
// that went round an end of the image or found nothing, shows for a moment in the view's corner without
// stopping the work, as editors do.

// Project
#include "hexedit/hex_finder.h"
#include "hexedit/hex_search.h"
#include "hexedit/ui/hex_edit_widget.h"

// Qt
#include <QString>
#include <QTimer>

// Standard
#include <cstdint>

class QLabel;

namespace hexedit {

class CSearchableHexEdit : public CHexEditWidget {
    Q_OBJECT
public:
    explicit CSearchableHexEdit(QWidget* parent = nullptr);

    void OnGoTo();
    void OnFind();
    void OnFindNext();
    void OnFindPrevious();
    // Selects the bytes and brings them into view with the caret on the first, as a match is shown.
    void SelectBytes(std::uint32_t begin, std::uint32_t end);

    // The notice in the view's corner while it shows, else an empty text.
    [[nodiscard]] QString Notice() const;

protected:
    void OnExtendContextMenu(QMenu& menu) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Report(const SFindOutcome& outcome);
    void ShowNotice(const QString& text);
    void PlaceNotice();

    CHexFinder m_finder;
    // The Find box opens with what was typed last.
    QString m_strLastInput;
    ESearchKind m_lastKind = ESearchKind::HexBytes;
    QLabel* m_pNotice = nullptr;
    QTimer m_noticeTimer;
};

}  // namespace hexedit
