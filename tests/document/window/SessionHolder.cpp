// A copy of the program that other tests start as a process of its own and kill: the
// real window and session keeping, with a change the test knows made before it says so.
#include "SessionHolder.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

#include "app/DocumentSession.h"
#include "app/Form1.h"
#include "board/qt/DrawingBoard.h"
#include "document/PanelValues.h"
#include "engine/Synth.h"
#include "sound/sdl/SdlAudioDevice.h"

namespace ks::test {

int holdSession(const QString& mode) {
    Synth synth(std::make_unique<SdlAudioDevice>());
    Form1 form(synth);
    if (!form.load()) return 2;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 3;
    if (mode == kHoldUnsaved) {
        PanelValues values = captureValues(synth.panel, synth.pen.colour);
        values.sltempo = kHeldTempo;
        applyValues(values, synth.panel, synth.pen.colour);
        QImage board = form.board()->picture();
        board.fill(Qt::red);
        form.board()->setPicture(board);
        form.documents()->session().recordChange("Change");
        form.documents()->session().keepNow();
        std::printf("kept %s\n", form.documents()->session().sessionStore().path().toLocal8Bit().constData());
    } else {
        std::printf("up\n");
    }
    std::fflush(stdout);
    return QApplication::exec();  // until killed
}

}  // namespace ks::test
