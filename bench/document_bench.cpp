// Opening and saving a heavily drawn document (tens of thousands of pen movements), and
// the user-interface thread's share of keeping the last session.
//   build/bench/document_bench
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <random>

#include "document/DocumentFile.h"
#include "document/DocumentFormat.h"
#include "document/PanelValues.h"
#include "document/SessionStore.h"

namespace {

constexpr int kMovements = 40000;

// A board drawn over by a pen that wanders as a hand does: strokes of a hundred movements of
// a few pixels each, in the palette's colours, 2 pixels wide as the board draws them.
ks::Document heavilyDrawn(double ratio) {
    std::mt19937 rng(2026);
    ks::Document d;
    std::uniform_int_distribution<int> value(0, 24);
    for (auto& row : d.values.steps)
        for (int& v : row) v = value(rng) % 8;
    const int size = ks::boardPixelSize(ratio);
    d.board = QImage(size, size, QImage::Format_RGB32);
    d.board.setDevicePixelRatio(ratio);
    d.board.fill(Qt::black);
    QPainter p(&d.board);
    p.setRenderHint(QPainter::Antialiasing, false);
    std::uniform_real_distribution<double> start(0, 333), step(-6, 6);
    QPointF at(start(rng), start(rng));
    for (int i = 0; i < kMovements; ++i) {
        if (i % 100 == 0) {
            const ks::Colour c = ks::kPalette[(i / 100) % 8];
            p.setPen(QPen(QColor(ks::redOf(c), ks::greenOf(c), ks::blueOf(c)), 2, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
            at = QPointF(start(rng), start(rng));
        }
        const QPointF next(std::clamp(at.x() + step(rng), 0.0, 332.0), std::clamp(at.y() + step(rng), 0.0, 332.0));
        p.drawLine(at + QPointF(0.5, 0.5), next + QPointF(0.5, 0.5));
        at = next;
    }
    return d;
}

void BM_SaveDocument(benchmark::State& state) {
    const double ratio = double(state.range(0));
    const ks::Document d = heavilyDrawn(ratio);
    QTemporaryDir dir;
    const QString path = dir.filePath("heavy.ksynth");
    for (auto _ : state) {
        const QString error = ks::writeDocumentFile(path, ks::encodeDocument(d));
        if (!error.isEmpty()) state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024.0;
    int lit = 0;
    for (int y = 0; y < d.board.height(); ++y)
        for (int x = 0; x < d.board.width(); ++x) lit += (d.board.pixel(x, y) & 0xFFFFFF) != 0;
    state.counters["drawn_percent"] = 100.0 * lit / (double(d.board.width()) * d.board.height());
}

void BM_OpenDocument(benchmark::State& state) {
    const double ratio = double(state.range(0));
    const ks::Document d = heavilyDrawn(ratio);
    QTemporaryDir dir;
    const QString path = dir.filePath("heavy.ksynth");
    ks::writeDocumentFile(path, ks::encodeDocument(d));
    for (auto _ : state) {
        const ks::DocumentReadResult read = ks::readDocumentFile(path);
        if (!read.ok() || read.document->board != d.board) state.SkipWithError("the document did not come back");
        benchmark::DoNotOptimize(read);
    }
    state.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024.0;
}

// The core codec's share of opening: the JSON, the values and the picture's checks, without
// decoding the picture into pixels.
void BM_DecodeDocumentBytesInTheCore(benchmark::State& state) {
    const QByteArray bytes = ks::encodeDocument(heavilyDrawn(double(state.range(0))));
    for (auto _ : state) {
        const ks::DocumentCodecResult read = ks::decodeDocumentBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (!read.ok()) state.SkipWithError(read.reason.c_str());
        benchmark::DoNotOptimize(read);
    }
}

// What the user-interface thread spends to keep the last session: the rest runs on the store's thread.
void BM_KeepLastSessionOnTheCallingThread(benchmark::State& state) {
    const ks::Document d = heavilyDrawn(double(state.range(0)));
    QTemporaryDir dir;
    ks::SessionStore store(dir.path());
    for (auto _ : state) {
        store.keep(d, ks::SessionInfo{});
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
}

// All the window's keepInBackground does on its thread: the panel's values taken, the
// board's picture shared, the request queued; and the board's next pen movement, which
// copies the picture while the store's thread still holds it (a copy the history's own
// snapshot of the board makes happen after every stroke anyway).
void BM_KeepInBackgroundAndDrawOnTheCallingThread(benchmark::State& state) {
    ks::Document drawn = heavilyDrawn(double(state.range(0)));
    const ks::ControlPanel panel;
    QTemporaryDir dir;
    ks::SessionStore store(dir.path());
    int x = 0;
    for (auto _ : state) {
        store.keep(ks::Document{ks::captureValues(panel, drawn.values.penColour), drawn.board},
                   ks::SessionInfo{"", true});
        drawn.board.setPixel(x++ % drawn.board.width(), 0, 0xffffffff);
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_SaveDocument)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocument)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDocumentBytesInTheCore)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// Fixed iterations: each one also waits, untimed, for the write.
BENCHMARK(BM_KeepLastSessionOnTheCallingThread)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeepInBackgroundAndDrawOnTheCallingThread)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
