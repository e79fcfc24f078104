// Takes the README's pictures of the running program:
//   ks-screenshot <directory>
// writes screenshot-narrow.png, screenshot-wide.png, screenshot-help.png and
// screenshot-about.png. It starts the real window, sets a short pattern, draws a few
// strokes on the board and lets the sequencer play a moment so scopes and lamps are lit.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/Form1.h"
#include "board/qt/DrawingBoard.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/FrmAbout.h"
#include "engine/Synth.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "ui/LampWidget.h"

namespace {

// Spins a local event loop for ms milliseconds, so painting, timers and the sequencer keep running
// while main waits; the single-shot timer quits the loop.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Delivers the event synchronously with sendEvent, so the widget has handled it before this
// returns; pos is in widget coordinates and the global position is mapped from it.
void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w) {
    const QPointF c(w->width() / 2.0, w->height() / 2.0);
    mouse(w, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    // The release reports LeftButton as the changed button but NoButton as held, since the button
    // is up by then.
    mouse(w, QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
}

// One stroke of the pen in the colour of a palette swatch.
void stroke(ks::Form1& form, int swatch, double phase, double amplitude) {
    click(form.lamp(QString("lblcolor(%1)").arg(swatch)));
    QWidget* board = form.board();
    const double w = board->width(), h = board->height();
    // Maps i from 0 to 60 onto x from 10 to w-10 and onto one full sine period around mid-height;
    // amplitude is a fraction of the height, so 0.30 swings y between 0.2h and 0.8h.
    auto at = [&](int i) {
        const double t = i / 60.0;
        return QPointF(10 + t * (w - 20), h * (0.5 + amplitude * std::sin(phase + t * 6.2832)));
    };
    mouse(board, QEvent::MouseButtonPress, at(0), Qt::LeftButton, Qt::LeftButton);
    // The moves change no button but hold LeftButton, which makes them a drag.
    for (int i = 1; i <= 60; ++i) mouse(board, QEvent::MouseMove, at(i), Qt::NoButton, Qt::LeftButton);
    mouse(board, QEvent::MouseButtonRelease, at(60), Qt::LeftButton, Qt::NoButton);
}

bool save(QWidget* w, const QDir& dir, const char* name) {
    if (!w) {
        std::fprintf(stderr, "ks-screenshot: nothing to grab for %s\n", name);
        return false;
    }
    const QString path = dir.filePath(name);
    // Grabs the top-level window, so passing a child widget still pictures the whole window.
    const QPixmap shot = w->window()->grab();
    if (!shot.save(path, "PNG")) {
        std::fprintf(stderr, "ks-screenshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), shot.width(), shot.height());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    ks::Synth synth(std::make_unique<ks::SdlAudioDevice>());
    ks::Form1 form(synth);
    form.terminate = [] {};
    if (!form.load()) {
        std::fprintf(stderr, "ks-screenshot: no audio device (try SDL_AUDIODRIVER=dummy)\n");
        return 1;
    }
    form.show();
    runFor(300);

    // A short melody with some modulation, so the grid is not all flat.
    auto& p = synth.panel;
    // Sixteen tones, repeated over every step through i % 16.
    static const int kTones[] = {5, 3, 8, 4, 12, 10, 2, 7, 5, 6, 15, 3, 12, 8, 0, 3};
    for (int i = 0; i < ks::kSteps; ++i) {
        p.Slidertone[i].setValue(kTones[i % 16]);
        p.Slidertl1[i].setValue(i % 8);
        p.Sliderw21[i].setValue((i * 3) % 8);
        p.Slideramsp1[i].setValue((i * 37) % 60);
        p.Sliderfm1[i].setValue(i % 4 == 0 ? 20 : 0);
        p.VScroll1[i].setValue(60 + (i * 13) % 40);
        p.slider1[i].setValue(0);  // notes that hold keep the scopes busy
    }
    p.sltempo.setValue(160);
    p.Slider9.setValue(5);
    stroke(form, 4, 0.0, 0.30);
    stroke(form, 6, 1.8, 0.18);
    stroke(form, 3, 3.5, 0.25);
    stroke(form, 2, 5.0, 0.10);

    form.cmdplay_Click();
    runFor(900);
    // Each later save is written before && ok, so every picture is still attempted after an
    // earlier one fails.
    bool ok = save(&form, dir, "screenshot-narrow.png");
    form.setWide(true);
    runFor(500);
    ok = save(&form, dir, "screenshot-wide.png") && ok;
    form.setWide(false);

    form.showHelp();
    runFor(300);
    ok = save(form.helpDialog(), dir, "screenshot-help.png") && ok;
    // The dialog is closed only when it exists; save already reported a missing one.
    if (form.helpDialog()) form.helpDialog()->close();

    form.showAbout();
    runFor(300);
    ok = save(form.aboutDialog(), dir, "screenshot-about.png") && ok;
    if (form.aboutDialog()) form.aboutDialog()->close();

    // The exit code is 1 when any of the four pictures failed.
    form.cmdstop_Click();
    synth.ReleaseAudio();
    return ok ? 0 : 1;
}
