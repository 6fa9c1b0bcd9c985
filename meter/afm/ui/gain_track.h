#pragma once

// The AFM page's gain track bar: its positions run from the top, gain 5.0, down in tenths to gain 0.1 at
// the bottom. A screen reader hears its value as the gain the readout shows ("1.0"), not as the position.

// Qt
#include <QString>

class QSlider;

namespace afm {

inline constexpr int GAIN_POSITIONS = 50;

[[nodiscard]] int TrackPosition(double gain);
[[nodiscard]] double GainAt(int position);
// With one decimal, as the marker readout shows it.
[[nodiscard]] QString GainText(double gain);

// Gives `slider`, the page's gain track bar, the name "Gain" and the gain as its accessible value. Call it
// before the slider's value is first set: a screen reader's view of a widget is made once.
void ExposeGainTrackBar(QSlider* slider);

}  // namespace afm
