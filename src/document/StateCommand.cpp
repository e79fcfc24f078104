#include "document/StateCommand.h"

namespace ks {

StateCommand::StateCommand(DocumentTarget& target, const QString& text, const PanelValues& before,
                           const PanelValues& after, const QImage& boardBefore, const QImage& boardAfter)
    : QUndoCommand(text), target_(target), before_(before), after_(after), board_(boardBefore, boardAfter) {}

void StateCommand::undo() {
    target_.restore(before_, board_.undoneOn(target_.currentBoard()));
    done_ = false;
}

void StateCommand::redo() {
    if (done_) return;  // pushed after the action itself
    target_.restore(after_, board_.redoneOn(target_.currentBoard()));
    done_ = true;
}

}  // namespace ks
