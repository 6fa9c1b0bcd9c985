#pragma once

// A readout under the plot: lines of text aligned on the right edge, top down. A line keeps its trailing
// spaces when it is aligned, so a line that ends in spaces stands in from the edge by their width: the
// readout texts are laid out that way. A screen reader reads the text as shown, as the readout's name, and
// hears of every change.

// Qt
#include <QString>
#include <QWidget>

// Standard
#include <string_view>

namespace afm {

class CReadoutText : public QWidget {
    Q_OBJECT
public:
    explicit CReadoutText(QWidget* parent);

    // Lines separated by CR LF. The readout repaints, and tells a listening screen reader, only when the text
    // is not the one it shows already.
    void SetText(std::string_view text);
    // The lines shown, separated by line feeds.
    [[nodiscard]] const QString& Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

}  // namespace afm
