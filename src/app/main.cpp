#include <QApplication>
#include <memory>

#include "app/Form1.h"
#include "engine/Synth.h"
#include "midi/qt/MidiHost.h"
#include "sound/sdl/SdlAudioDevice.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kreidon Synth3");
    QApplication::setApplicationVersion("3.1.1");
    QGuiApplication::setDesktopFileName(KS_DESKTOP_NAME);
    ks::Synth synth(std::make_unique<ks::SdlAudioDevice>());
    ks::Form1 form(synth);
    // Without an audio output the program ends at once, silently.
    if (!form.load()) return 1;
    form.midi()->start();
    form.show();
    return app.exec();
}
