#pragma once

// One group of the FREQ page's choices (the gate times, the inputs): each a lamp picture with its caption
// beside it, lit for the choice in force. The group behaves as radio buttons do: a click on a lamp or its
// caption chooses, Tab reaches the group at its chosen caption, the arrow keys move to the next or previous
// choice and choose it, and Space chooses the caption that has the focus. Every way of choosing calls the
// same function. The lamps and captions stay the pictures and labels of the page's layout.

// Qt
#include <QObject>
#include <QPixmap>
#include <QRect>

// Standard
#include <functional>
#include <vector>

class QLabel;
class QKeyEvent;
class QWidget;

namespace counter {

class CChoiceGroup : public QObject {
    Q_OBJECT
public:
    struct Choice {
        QLabel* lamp;
        QLabel* caption;
    };

    // `choose` is called with the index of the choice the user made; it answers with ShowChosen.
    CChoiceGroup(std::vector<Choice> choices, QPixmap lampOn, QPixmap lampOff, std::function<void(int)> choose,
                 QObject* parent);

    // Lights the lamp of choice `index` (none for an index outside the group) and puts the others out.
    void ShowChosen(int index);
    [[nodiscard]] int Chosen() const { return m_chosen; }
    [[nodiscard]] int Count() const { return static_cast<int>(m_choices.size()); }
    // The choice whose caption `object` is, or -1.
    [[nodiscard]] int IndexOfCaption(const QObject* object) const;
    [[nodiscard]] QLabel* Caption(int index) const { return m_choices[static_cast<std::size_t>(index)].caption; }
    // Lamp and caption together, in their parent's coordinates.
    [[nodiscard]] QRect ChoiceRect(int index) const;
    // Chooses as a click on choice `index` does.
    void Choose(int index) const { m_choose(index); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] int IndexOf(const QObject* object) const;
    [[nodiscard]] bool OnKey(int index, const QKeyEvent& key);
    void PaintFocus(QLabel* caption) const;

    std::vector<Choice> m_choices;
    QPixmap m_lampOn;
    QPixmap m_lampOff;
    std::function<void(int)> m_choose;
    // None until the first ShowChosen; the lamps then show the layout's pictures.
    int m_chosen = -2;
};

}  // namespace counter
