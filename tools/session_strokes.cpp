// Which level strokes a kept session's board holds: for each board row given (logical
// pixels), whether the pen drew across it between two columns. For the crash loop
// (scripts/session_kill_loop.sh), which draws such strokes into the real program.
//   ks-session-strokes FILE FROM_X TO_X Y...     prints "Y drawn" or "Y missing" per row
#include <QCoreApplication>
#include <cstdio>

#include "document/DocumentFile.h"

namespace {

// A column counts when the pen's 2-pixel line lies within 3 pixels of the row: the pointer
// lands on whole logical pixels, and a busy program may see the movement a pixel off.
bool drawnAt(const QImage& board, int x, int y) {
    const double ratio = board.devicePixelRatio();
    for (int dy = -3; dy <= 3; ++dy) {
        const int px = int(x * ratio), py = int((y + dy) * ratio);
        if (py < 0 || py >= board.height() || px < 0 || px >= board.width()) continue;
        if ((board.pixel(px, py) & 0xFFFFFF) != 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: ks-session-strokes FILE FROM_X TO_X Y...\n");
        return 2;
    }
    const ks::DocumentReadResult read = ks::readDocumentFile(QString::fromLocal8Bit(argv[1]));
    if (!read.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], read.reason.toLocal8Bit().constData());
        return 1;
    }
    const int from = std::atoi(argv[2]), to = std::atoi(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int y = std::atoi(argv[i]);
        int drawn = 0;
        for (int x = from; x <= to; ++x) drawn += drawnAt(read.document->board, x, y);
        // Nearly the whole way: a stroke is drawn or not, a few columns may be off its ends.
        std::printf("%d %s\n", y, drawn >= (to - from + 1) * 9 / 10 ? "drawn" : "missing");
    }
    return 0;
}
