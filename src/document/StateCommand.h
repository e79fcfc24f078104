#pragma once
#include <QUndoCommand>
#include <optional>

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
    // Changes of one control, each made less than this after the one before, are one step.
    static constexpr qint64 kMergeWindowMs = 1000;

    // `madeAtMs` (a steady clock's milliseconds) makes the step one that the next change of
    // the same name merges into (a notch of a wheel, a key press); without it, it merges with none.
    StateCommand(DocumentTarget& target, const QString& text, const PanelValues& before, const PanelValues& after,
                 const QImage& boardBefore, const QImage& boardAfter, std::optional<qint64> madeAtMs = {});
    void undo() override;
    void redo() override;
    int id() const override;
    // Takes the later change over when it is one of the same name, made within the merge window
    // and neither touched the board; a merged step that changes nothing any more is obsolete.
    bool mergeWith(const QUndoCommand* other) override;
    // What the step holds in memory (for the figures of a long run).
    std::size_t heldBytes() const { return sizeof(*this) + board_.heldBytes(); }

private:
    DocumentTarget& target_;
    PanelValues before_, after_;
    BoardDelta board_;
    std::optional<qint64> madeAtMs_;  // of the latest change merged in
    bool done_ = true;
};

}  // namespace ks
