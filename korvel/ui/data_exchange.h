#pragma once

// Moves a dialog's fields to its controls and back. Reading goes field by field in the order the dialog
// lists them and stops at the first field whose text is refused: that field's message is shown, the focus
// goes to it, the fields read before it keep their new values and the rest their old ones. Writing sets
// every control without letting it report a change, so a write never runs the dialog's change handlers.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace korvel {

struct FieldValue;

class CDataExchange {
public:
    enum class Direction { ToFields, ToControls };

    CDataExchange(QWidget* dialog, Direction direction);
    CDataExchange(const CDataExchange&) = delete;
    CDataExchange& operator=(const CDataExchange&) = delete;

    [[nodiscard]] bool Failed() const { return m_bFailed; }

    void Check(int id, bool& value);
    // A check box that stands for one bit of `mask`.
    void CheckBit(int id, std::uint8_t& mask, std::uint8_t bit);
    // A number field that holds a byte, with its own range within 0..255.
    void Byte(int id, std::uint8_t& value, std::uint32_t min, std::uint32_t max);
    void Integer(int id, std::uint32_t& value, std::uint32_t min, std::uint32_t max);
    // An edit field or a static text.
    void Text(int id, QString& value);

private:
    using ReadField = FieldValue (*)(std::string_view text, std::uint32_t min, std::uint32_t max);

    void Number(int id, std::uint32_t& value, ReadField read, std::uint32_t min, std::uint32_t max);
    [[nodiscard]] bool Reading() const { return m_direction == Direction::ToFields; }
    [[nodiscard]] QString ControlText(int id) const;
    void SetControlText(int id, const QString& text);
    void Fail(int id, const std::string& message);

    QWidget* m_dialog;
    Direction m_direction;
    bool m_bFailed = false;
};

}  // namespace korvel
