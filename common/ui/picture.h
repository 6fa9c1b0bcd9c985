#pragma once

// Pictures from the resources, sharp on every screen: the artwork comes in the plain size and drawn at two
// and three times that size ("AFMU.png", "AFMU@2x.png", "AFMU@3x.png"), and a screen that shows each
// logical pixel with several device pixels gets the drawing made for it rather than the plain one stretched.

#include <QPixmap>
#include <QString>

namespace dialogs {

// The picture at `path` for a screen of device pixel ratio `ratio`: the plain file at 1; at a higher
// ratio the file drawn for the next whole ratio up (or the largest there is), brought down smoothly to a
// fractional ratio. Its devicePixelRatio is set, so it takes the plain picture's logical size.
[[nodiscard]] QPixmap LoadPicture(const QString& path, qreal ratio);

// The same for the highest device pixel ratio of the screens the program shows its windows on.
[[nodiscard]] QPixmap LoadPicture(const QString& path);

}  // namespace dialogs
