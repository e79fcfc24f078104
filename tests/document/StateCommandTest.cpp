// When two steps of the history are one: a quick run of changes of one control merges,
// anything else stays a step of its own, and undo goes back to before the whole run.
#include <gtest/gtest.h>

#include <QUndoStack>
#include <optional>

#include "document/StateCommand.h"

using namespace ks;

namespace {

// A document that is nothing but its values and a small board.
class Target : public DocumentTarget {
public:
    Target() : board(8, 8, QImage::Format_RGB32) { board.fill(Qt::black); }
    PanelValues currentValues() const override { return values; }
    QImage currentBoard() const override { return board; }
    void restore(const PanelValues& v, const QImage& b) override {
        values = v;
        board = b;
    }
    PanelValues values;
    QImage board;
};

// One change of the target as the session records it: made, then pushed.
struct Change {
    const char* text;
    int tempo;                  // the value the change leaves
    std::optional<qint64> atMs; // none: a step that merges with nothing (a drag, a click)
    bool draws = false;         // also paints a pixel of the board
};

void make(QUndoStack& history, Target& target, const Change& c) {
    const PanelValues before = target.values;
    const QImage boardBefore = target.board;
    target.values.sltempo = c.tempo;
    if (c.draws) target.board.setPixel(c.tempo % 8, 0, qRgb(255, 255, 255));
    history.push(new StateCommand(target, c.text, before, target.values, boardBefore, target.board, c.atMs));
}

}  // namespace

TEST(StateCommandMerging, AQuickRunOfOneControlIsOneStepAndNothingElseMerges) {
    const qint64 w = StateCommand::kMergeWindowMs;
    const struct {
        const char* what;
        Change first, second;
        bool merge;
    } cases[] = {
        {"at once", {"Tempo", 201, 0}, {"Tempo", 202, 0}, true},
        {"just within the window", {"Tempo", 201, 1000}, {"Tempo", 202, 1000 + w - 1}, true},
        {"a whole window later", {"Tempo", 201, 1000}, {"Tempo", 202, 1000 + w}, false},
        {"the clock went back", {"Tempo", 201, 1000}, {"Tempo", 202, 999}, false},
        {"another control", {"Tempo", 201, 0}, {"Length", 202, 1}, false},
        {"after a drag", {"Tempo", 201, std::nullopt}, {"Tempo", 202, 1}, false},
        {"before a drag", {"Tempo", 201, 0}, {"Tempo", 202, std::nullopt}, false},
        {"the first touched the board", {"Tempo", 201, 0, true}, {"Tempo", 202, 1}, false},
        {"the second touched the board", {"Tempo", 201, 0}, {"Tempo", 202, 1, true}, false},
    };
    for (const auto& c : cases) {
        Target target;
        const Target start = target;
        QUndoStack history;
        make(history, target, c.first);
        make(history, target, c.second);
        EXPECT_EQ(history.count(), c.merge ? 1 : 2) << c.what;
        EXPECT_EQ(history.undoText(), c.second.text) << c.what;
        history.undo();
        EXPECT_EQ(target.values.sltempo, c.merge ? 200 : 201) << c.what;
        if (c.merge) EXPECT_EQ(target.board, start.board) << c.what;
        history.redo();
        EXPECT_EQ(target.values.sltempo, 202) << c.what;
    }
}

TEST(StateCommandMerging, EachChangeOpensTheWindowAnewAndARunBackToTheStartIsNoStep) {
    Target target;
    QUndoStack history;
    make(history, target, {"Draw Mode", 200, std::nullopt});  // a step before the run
    const qint64 w = StateCommand::kMergeWindowMs;
    for (int i = 1; i <= 5; ++i) make(history, target, {"Tempo", 200 + i, i * (w - 1)});
    EXPECT_EQ(history.count(), 2) << "five changes, each within the window of the one before";
    for (int i = 4; i >= 0; --i) make(history, target, {"Tempo", 200 + i, (10 - i) * (w - 1)});
    EXPECT_EQ(history.count(), 1) << "the run ends where it began: it changed nothing";
    EXPECT_EQ(history.undoText(), "Draw Mode");
    EXPECT_EQ(target.values.sltempo, 200);
}
