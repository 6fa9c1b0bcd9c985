#pragma once

// Undo and Redo as the hex view offers them (keys and menu). The history belongs to whoever owns the bytes
// the view shows, since it must outlive the view: the owner puts the bytes back and shows them.

namespace hexedit {

class IHexEditHistory {
public:
    virtual ~IHexEditHistory() = default;

    [[nodiscard]] virtual bool CanUndo() const = 0;
    [[nodiscard]] virtual bool CanRedo() const = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

}  // namespace hexedit
