#pragma once

// Windows laid out from declarative templates: each dialog lists its controls once, with resource
// number, kind, text and place in dialog units, in a table that reads like the layout it implements.
// Every control's objectName is its resource number in decimal, so code and tests find controls by it.

#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <span>

class QDialog;

namespace dialogs {

enum class ControlKind {
    PushButton,
    DefaultPushButton,
    Label,         // static text, left-aligned, wrapping at its width
    GroupBox,
    RadioButton,   // radio buttons that follow one another form one exclusive group
    CheckBox,
    LineEdit,
    NumberEdit,    // digits only, right-aligned
    ListBox,
    SortedListBox, // a CSortedListBox: entries in alphabetical order without regard to case
    ProgressBar,
    Picture,       // a static picture; its text names an image resource
    Frame,         // a filled rectangle; its text names the colour
    BitmapButton,  // a push button drawn from pictures; its text is their common path without U/D/X
    ArrowSpin,     // a CArrowSpin: left and right arrows without a number
    VerticalTrackBar,  // a slider with its minimum at the top and a tick mark for every position on its left
    Custom,        // made by the window that lays itself out (see BuildControls)
};

enum ControlFlag : unsigned {
    kNoFlags = 0,
    kDisabled = 1u << 0,
    kAutoSize = 1u << 1,         // size from the text (labels whose layout gives only a position)
    kDisabledPicture = 1u << 2,  // a bitmap button that has a picture for its disabled state
    kNoAutoScroll = 1u << 3,     // an edit field that takes no more text than it can show
    kFitText = 1u << 4,          // a one-line label or check box whose caption is drawn narrower where it would not fit
    // A group box whose frame holds its choices: the controls of the template that follow it and lie inside
    // its frame are made inside it, so that a screen reader tells the group's name with each of them.
    kHoldsChoices = 1u << 5,
};

// A control without a resource number (a label, a group box) has id -1 and no objectName.
struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;  // dialog units
    unsigned flags = kNoFlags;
    // What a screen reader calls a control that shows no text of its own (a picture); none for the others.
    const char* accessibleName = nullptr;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int cx, cy;  // client area, dialog units
    std::span<const ControlTemplate> controls;
};

// The dialog font: 8-point sans serif.
[[nodiscard]] QFont DialogFont();
void ApplyDialogFont(QWidget* widget);

// Gives `dialog` the template's caption, font and fixed client size and creates its controls.
void BuildDialog(QDialog* dialog, const DialogTemplate& layout);

// Makes the widget of a ControlKind::Custom entry, as a child of the given parent; BuildControls names it
// and puts it in place.
using CustomControlFactory = std::function<QWidget*(const ControlTemplate& control, QWidget* parent)>;

// Creates the controls of a template inside any widget (pages are child widgets, not dialogs). Custom
// entries come from `makeCustom`, or are plain areas without it.
void BuildControls(QWidget* parent, std::span<const ControlTemplate> controls,
                   const CustomControlFactory& makeCustom = {});

// The control with this resource number, among the parent's own controls and those of its group boxes.
[[nodiscard]] QWidget* Control(const QWidget* parent, int id);
template <typename T>
[[nodiscard]] T* ControlAs(const QWidget* parent, int id) {
    return qobject_cast<T*>(Control(parent, id));
}

[[nodiscard]] QString ResourceName(int id);

// A program's window icon from its 32 x 32 picture `base` + ".png" and its 16 x 16 one `base` + "-16.png".
[[nodiscard]] QIcon ProgramIcon(const QString& base);

}  // namespace dialogs
