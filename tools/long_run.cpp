// Runs the real window for a long time, playing a pattern while generated input draws on
// the board, plays keys and moves sliders, then reports resident memory at the start and
// at the end and how far the step clock drifted from start + n * period.
//   ks-long-run [seconds]     (under a real X server: scripts/long_run.sh)
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "app/DocumentSession.h"
#include "app/Form1.h"
#include "board/qt/DrawingBoard.h"
#include "engine/Synth.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "ui/LampWidget.h"

namespace {

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void move(QWidget* w, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    constexpr int kPeriodMs = 100;
    constexpr int kWarmUpMs = 10000;

    ks::Synth synth(std::make_unique<ks::SdlAudioDevice>());
    ks::Form1 form(synth);
    form.terminate = [] {};
    if (!form.load()) {
        std::fprintf(stderr, "long run: no audio output\n");
        return 2;
    }
    form.show();
    form.setWide(true);
    auto& p = synth.panel;
    p.sltempo.setValue(kPeriodMs);
    for (int i = 0; i < ks::kSteps; ++i) p.Slidertone[i].setValue(1 + (i * 7) % 24);

    // Every step's time, from the red lamp moving on.
    QElapsedTimer clock;
    clock.start();
    std::vector<double> stepTimes;
    stepTimes.reserve(static_cast<std::size_t>(seconds) * 1000 / kPeriodMs + 64);
    for (auto& lamp : p.Picture4)
        lamp.listen([&](ks::Colour c) {
            if (c == ks::colours::red && stepTimes.size() < stepTimes.capacity()) stepTimes.push_back(clock.nsecsElapsed() / 1e6);
        });
    const double playedAt = clock.nsecsElapsed() / 1e6;
    form.cmdplay_Click();

    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    ks::DrawingBoard* board = form.board();
    bool penDown = false;
    QPoint pen(100, 100);
    double startMiB = 0;
    long events = 0;

    QTimer input;
    QObject::connect(&input, &QTimer::timeout, [&] {
        ++events;
        switch (pick(0, 19)) {
            case 0: {  // pick a colour
                QWidget* swatch = form.lamp(QString("lblcolor(%1)").arg(pick(0, 7)));
                QTest::mouseClick(swatch, Qt::LeftButton);
                break;
            }
            case 1:
                QTest::keyClick(form.keys(), static_cast<Qt::Key>(std::string("ZSXDCVGBHNJM")[pick(0, 11)]));
                break;
            case 2: p.Slider6.setValue(pick(8, 32)); break;
            case 3: form.cmdnew_Click(); break;
            default:
                if (!penDown) {
                    QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, pen);
                    penDown = true;
                } else if (pick(0, 30) == 0) {
                    QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, pen);
                    penDown = false;
                } else {
                    pen += QPoint(pick(-12, 12), pick(-12, 12));
                    pen.setX(std::clamp(pen.x(), -20, 360));
                    pen.setY(std::clamp(pen.y(), -20, 360));
                    move(board, pen, Qt::LeftButton);
                }
        }
    });
    input.start(20);

    // The undo history is capped by steps: it fills while the run goes on, within its cap.
    auto historyKiB = [&] { return form.documents()->session().historyBytes() / 1024.0; };
    auto historySteps = [&] { return form.documents()->session().history().count(); };
    double startHistoryKiB = 0;
    int startHistorySteps = 0;
    QTimer::singleShot(kWarmUpMs, [&] {
        startMiB = residentMiB();
        startHistoryKiB = historyKiB();
        startHistorySteps = historySteps();
    });
    QTimer::singleShot(seconds * 1000, [&] { app.quit(); });
    app.exec();
    const double endMiB = residentMiB();

    // The step clock keeps a grid from the moment play was pressed; a stall makes it skip to
    // the next free slot rather than shift. Each step's lateness behind its slot is jitter;
    // drift is how the typical lateness moves from the first minute after the warm-up to
    // the last minute of the run.
    const std::size_t n = stepTimes.size();
    std::vector<double> early, late;
    long skippedSlots = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double sincePlay = stepTimes[i] - playedAt;
        const double lateness = std::fmod(sincePlay, kPeriodMs);
        if (i > 0) skippedSlots += std::lround((stepTimes[i] - stepTimes[i - 1]) / kPeriodMs) - 1;
        if (stepTimes[i] >= kWarmUpMs && stepTimes[i] < kWarmUpMs + 60000) early.push_back(lateness);
        if (stepTimes[i] >= seconds * 1000.0 - 60000) late.push_back(lateness);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double driftMs = median(late) - median(early);
    std::printf("long run: %d s, %ld input events, %zu steps at %d ms\n", seconds, events, n, kPeriodMs);
    std::printf("long run: resident memory %.2f MiB after warm-up, %.2f MiB at the end (growth %.2f MiB)\n",
                startMiB, endMiB, endMiB - startMiB);
    std::printf("long run: undo history %d steps holding %.0f KiB after warm-up, %d steps holding %.0f KiB at the "
                "end; growth besides the history %.2f MiB\n",
                startHistorySteps, startHistoryKiB, historySteps(), historyKiB(),
                endMiB - startMiB - (historyKiB() - startHistoryKiB) / 1024.0);
    std::printf("long run: step clock drift %.3f ms over the run (%.3f %% of one period): median lateness "
                "behind the grid %.3f ms in the first minute, %.3f ms in the last; %ld grid slots skipped "
                "after stalls\n",
                driftMs, 100.0 * driftMs / kPeriodMs, median(early), median(late), skippedSlots);
    form.close();
    return 0;
}
