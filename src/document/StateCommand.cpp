/*
 * Undo and redo of one history step put its before or after values and board back through the
 * shared target, and steps stamped with a time fold together when they come close enough.
 */
#include "document/StateCommand.h"

namespace ks {

namespace {
// The id of every step that merges; the name and the time decide whether two do.
constexpr int kMergingId = 1;
}  // namespace

StateCommand::StateCommand(DocumentTarget& target, const QString& text, const PanelValues& before,
                           const PanelValues& after, const QImage& boardBefore, const QImage& boardAfter,
                           std::optional<qint64> madeAtMs)
    : QUndoCommand(text), target_(target), before_(before), after_(after), board_(boardBefore, boardAfter),
      madeAtMs_(madeAtMs) {}

void StateCommand::undo() {
    target_.restore(before_, board_.undoneOn(target_.currentBoard()));
    done_ = false;
}

void StateCommand::redo() {
    if (done_) return;  // pushed after the action itself
    target_.restore(after_, board_.redoneOn(target_.currentBoard()));
    done_ = true;
}

// In Qt an id of -1 never merges, so only steps given a time share kMergingId and reach mergeWith.
int StateCommand::id() const { return madeAtMs_ ? kMergingId : -1; }

bool StateCommand::mergeWith(const QUndoCommand* other) {
    const auto* later = dynamic_cast<const StateCommand*>(other);
    if (!later || !madeAtMs_ || !later->madeAtMs_ || later->text() != text() || &later->target_ != &target_)
        return false;
    const qint64 gap = *later->madeAtMs_ - *madeAtMs_;
    // With the window at 1000, changes at 1000 and 1800 ms merge (gap 800), one at 2000 does not
    // (gap equals the window), and a later step stamped earlier is refused.
    if (gap < 0 || gap >= kMergeWindowMs || !board_.isEmpty() || !later->board_.isEmpty()) return false;
    after_ = later->after_;
    // Taking the later time makes the window slide, so each merge measures from the latest change,
    // not the first.
    madeAtMs_ = later->madeAtMs_;
    // A wheel turned up and back ends where it began, and the stack then drops the step as
    // obsolete.
    setObsolete(after_ == before_);
    return true;
}

}  // namespace ks
