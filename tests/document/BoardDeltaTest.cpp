// A history step keeps only the part of the board that changed, and puts it back exactly.
#include <gtest/gtest.h>

#include <QPainter>

#include "DocumentSamples.h"
#include "document/BoardDelta.h"

using namespace ks;

// For each pixel ratio, a short stroke drawn on a copy must give a delta whose rectangle bounds
// only that stroke, which turns either picture back into the other and keeps the pixel ratio.
TEST(BoardDelta, KeepsTheTouchedRectangleAndRestoresBothWays) {
    for (double ratio : {1.0, 2.0}) {
        const QImage before = test::sampleDocument(ratio, 50).board;
        QImage after = before.copy();
        after.setDevicePixelRatio(ratio);
        {
            QPainter p(&after);
            p.setPen(QPen(Qt::yellow, 2));
            p.drawLine(QPointF(40, 60), QPointF(90, 61));
        }
        const BoardDelta delta(before, after);
        ASSERT_FALSE(delta.isEmpty());
        // The line runs from x 40 to 90 and y 60 to 61 with a pen 2 wide, so its pixels fit inside
        // 60 by 10 logical units, which the ratio scales into device pixels.
        EXPECT_LT(delta.rect().width(), int(60 * ratio));
        EXPECT_LT(delta.rect().height(), int(10 * ratio));
        EXPECT_EQ(delta.undoneOn(after), before);
        EXPECT_EQ(delta.redoneOn(before), after);
        EXPECT_EQ(delta.undoneOn(after).devicePixelRatio(), ratio);
    }
}

TEST(BoardDelta, ClearingAHeavilyDrawnBoardIsKeptSmall) {
    for (double ratio : {1.0, 2.0}) {
        const QImage drawn = test::sampleDocument(ratio, 400).board;
        QImage cleared = drawn.copy();
        // Filling with black changes most of the board, so the rectangle covers most of it and the
        // size check tests the bytes the delta stores, not its rectangle.
        cleared.fill(Qt::black);
        const BoardDelta delta(drawn, cleared);
        EXPECT_EQ(delta.undoneOn(cleared), drawn);
        const std::size_t raw = std::size_t(drawn.sizeInBytes());
        EXPECT_LT(delta.compressedBytes(), raw / 4) << "pixel ratio " << ratio;
    }
}

TEST(BoardDelta, PicturesThatAgreeGiveNoChange) {
    const QImage board = test::sampleDocument(1.0, 20).board;
    EXPECT_TRUE(BoardDelta(board, board).isEmpty());
    EXPECT_TRUE(BoardDelta(board, board.copy()).isEmpty());
}

// The two pictures differ in size, so the delta must give back each one whole in both directions.
TEST(BoardDelta, ChangeOfPixelRatioKeepsBothPicturesWhole) {
    const QImage small = test::sampleDocument(1.0, 20).board;
    const QImage large = test::sampleDocument(2.0, 20).board;
    const BoardDelta delta(small, large);
    EXPECT_EQ(delta.undoneOn(large), small);
    EXPECT_EQ(delta.redoneOn(small), large);
}

TEST(BoardDelta, DifferingRectIsTheSmallestOne) {
    QImage a(20, 10, QImage::Format_RGB32);
    a.fill(Qt::black);
    QImage b = a.copy();
    b.setPixel(3, 7, 0xffffff);
    b.setPixel(15, 2, 0xff0000);
    // The smallest rectangle covering (3,7) and (15,2) runs from the least x and y to the largest,
    // with corners (3,2) and (15,7) inclusive.
    EXPECT_EQ(differingRect(a, b), QRect(QPoint(3, 2), QPoint(15, 7)));
    b.setPixel(0, 0, 1);
    b.setPixel(19, 9, 1);
    // Setting the opposite corners widens it to the whole 20 by 10 image, and the value 1 differs
    // from black only in its lowest blue bit.
    EXPECT_EQ(differingRect(a, b), QRect(0, 0, 20, 10));
}
