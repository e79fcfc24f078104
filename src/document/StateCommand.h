#pragma once
#include <QUndoCommand>

#include "document/BoardDelta.h"
#include "document/PanelValues.h"

namespace ks {

// Where undo and redo read the document's state and put it back.
class DocumentTarget {
public:
    virtual ~DocumentTarget() = default;
    virtual PanelValues currentValues() const = 0;
    virtual QImage currentBoard() const = 0;
    virtual void restore(const PanelValues& values, const QImage& board) = 0;
};

// One step of the history: the values and the part of the board that one action of the
// person changed, before and after. It is pushed after the action is done, so its first
// redo does nothing.
class StateCommand : public QUndoCommand {
public:
    StateCommand(DocumentTarget& target, const QString& text, const PanelValues& before, const PanelValues& after,
                 const QImage& boardBefore, const QImage& boardAfter);
    void undo() override;
    void redo() override;
    // What the step holds in memory (for the figures of a long run).
    std::size_t heldBytes() const { return sizeof(*this) + board_.heldBytes(); }

private:
    DocumentTarget& target_;
    PanelValues before_, after_;
    BoardDelta board_;
    bool done_ = true;
};

}  // namespace ks
