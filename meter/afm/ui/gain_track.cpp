/*
 * Converts between a gain and the slider's position, which run in opposite directions: a higher
 * gain is a lower position, in steps of a tenth. The accessible view uses the same conversion, so
 * a screen reader hears gains instead of raw positions. ExposeGainTrackBar marks a slider, and the
 * factory gives that view to marked sliders only.
 */
#include "afm/ui/gain_track.h"

// Project
#include "afm/sweep_settings.h"
#include "common/decimal_text.h"

// Qt
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QSlider>

// Standard
#include <cmath>

namespace afm {

namespace {

constexpr double GAIN_TENTHS = 10.0;
// Marks the one slider whose value is a gain; every other slider keeps Qt's own view.
constexpr const char* GAIN_TRACK_BAR_PROPERTY = "afmGainTrackBar";

class CGainTrackBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit CGainTrackBarAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the pointer becomes void*: the value interface is the second
        // base and may lie at another address than the object.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return GainText(Gain());
        return QAccessibleWidget::text(kind);
    }

    // The text: a number would read "1" for gain 1.0, and the readout says "1.0".
    [[nodiscard]] QVariant currentValue() const override { return GainText(Gain()); }
    // Rounded: a gain typed as 0.7 is a hair below seven tenths. The slider keeps it within its range.
    void setCurrentValue(const QVariant& value) override {
        Slider()->setValue(GAIN_POSITIONS - static_cast<int>(std::lround(value.toDouble() * GAIN_TENTHS)));
    }
    // The ends are swapped because the slider's lowest position is the highest gain.
    [[nodiscard]] QVariant maximumValue() const override { return GainAt(Slider()->minimum()); }
    [[nodiscard]] QVariant minimumValue() const override { return GainAt(Slider()->maximum()); }
    [[nodiscard]] QVariant minimumStepSize() const override { return 1.0 / GAIN_TENTHS; }

private:
    [[nodiscard]] QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
    [[nodiscard]] double Gain() const { return GainAt(Slider()->value()); }
};

QAccessibleInterface* MakeGainTrackBarAccessible(const QString& className, QObject* object) {
    // A null answer leaves the object to Qt's other factories, so unmarked sliders are not
    // affected.
    if (className != QLatin1String("QSlider") || !object || !object->property(GAIN_TRACK_BAR_PROPERTY).toBool())
        return nullptr;
    return new CGainTrackBarAccessible(static_cast<QSlider*>(object));
}

}  // namespace

// A gain between two steps takes the lower tenth: 1.27 gives 12 steps below GAIN_POSITIONS, which
// GainAt reads back as 1.2.
int TrackPosition(double gain) { return GAIN_POSITIONS - static_cast<int>(std::floor(gain * GAIN_TENTHS)); }

double GainAt(int position) { return (GAIN_POSITIONS - position) / GAIN_TENTHS; }

QString GainText(double gain) { return QString::fromStdString(text::FixedDecimals(gain, GAIN_SHOWN_DECIMALS)); }

void ExposeGainTrackBar(QSlider* slider) {
    // The static's initialiser runs once, so the factory is installed once however many sliders
    // are exposed.
    static const bool installed = [] {
        QAccessible::installFactory(MakeGainTrackBarAccessible);
        return true;
    }();
    (void)installed;
    // Set before the name: a change of name notifies accessibility, which may make the slider's
    // view at once, and the factory decides by this property.
    slider->setProperty(GAIN_TRACK_BAR_PROPERTY, true);
    slider->setAccessibleName(QStringLiteral("Gain"));
}

}  // namespace afm
