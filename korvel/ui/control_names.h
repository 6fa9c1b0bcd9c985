#pragma once

// Names for a screen reader, taken from what the user sees: a field is named by the caption beside it (the
// caption's label becomes its buddy, which also gives the caption's mnemonic to the field), and a read-out
// by its caption and the value it shows.

#include <QString>

#include <span>

class QWidget;

namespace korvel {

struct CaptionOf {
    const char* caption;  // a label's text in the dialog's template
    int id;               // the resource number of the control it belongs to
};

// Makes each caption's label the buddy of its field.
void TieCaptions(QWidget* dialog, std::span<const CaptionOf> ties);

// Names each read-out "caption value" (for example "Port Read 00010000") when that changed, which tells a
// listening screen reader the new value.
void NameReadouts(QWidget* dialog, std::span<const CaptionOf> readouts);

}  // namespace korvel
