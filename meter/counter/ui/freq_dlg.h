#pragma once

// The FREQ page: the count shown as a frequency on ten digit pictures with its unit, and the gate and
// input choices as lamps that a click on the lamp or its label selects.

#include "counter/counter_settings.h"
#include "settings/profile.h"

#include <QMap>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <span>

namespace counter {

class CFreqDlg : public QWidget {
    Q_OBJECT
public:
    CFreqDlg(settings::CProfile profile, QWidget* parent);

    void SelectGate(int gate);
    void SelectInput(int input);
    void ShowUnit();
    void ShowFrequency();
    // Writes the choices back to the settings file; the main window calls it before it deletes the page.
    void SaveSettings();

    [[nodiscard]] int GateIndex() const { return m_settings.gateIndex; }
    [[nodiscard]] int InputIndex() const { return m_settings.inputIndex; }
    void StoreCount(std::span<const std::uint8_t, 3> bytes);

    std::array<std::uint8_t, 3> countBytes{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowImage(int controlId, int imageId);

    settings::CProfile m_profile;
    CCounterSettings m_settings;
    QMap<int, QPixmap> m_images;
    // The picture that each picture control has been given, by resource number (-1 for none); a control not
    // listed still shows its template's picture.
    QMap<int, int> m_shownImage;
};

}  // namespace counter
