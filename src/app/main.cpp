#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "app/AudioFeature.h"
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/DocumentSession.h"
#include "app/TerminationSignals.h"
#include "app/Form1.h"
#include "app/RecordingFeature.h"
#include "engine/Synth.h"
#include "midi/qt/MidiHost.h"
#include "sound/jack/JackAudioDevice.h"

int main(int argc, char** argv) {
    // --help and --version answer before any display or audio device is touched.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const ks::CommandLine commandLine = ks::parseCommandLine(arguments);
    if (commandLine.action == ks::CommandLine::Action::Exit) {
        std::fputs(commandLine.output.toLocal8Bit().constData(), commandLine.toStdErr ? stderr : stdout);
        return commandLine.exitCode;
    }
    // A render needs neither a display nor a sound server.
    if (commandLine.action == ks::CommandLine::Action::Render)
        return ks::runRender(commandLine.render, stderr, isatty(STDERR_FILENO) != 0);

    // Without a display Qt would abort with a message about its plugins: say what is missing.
    if (const QString missing = ks::missingDisplay(QProcessEnvironment::systemEnvironment()); !missing.isEmpty()) {
        std::fprintf(stderr, "kreidon-synth: %s\n", missing.toLocal8Bit().constData());
        return 1;
    }
    auto displayStart = std::make_unique<ks::DisplayStartGuard>();
    QApplication app(argc, argv);
    displayStart.reset();
    QApplication::setApplicationName("Kreidon Synth3");
    QApplication::setApplicationVersion("3.1.1");
    QGuiApplication::setDesktopFileName(KS_DESKTOP_NAME);
    ks::Synth synth(ks::AudioFeature::makeDevice(commandLine.audio, commandLine.sdlFrames));
    ks::Form1 form(synth);
    // Without an audio output the program ends at once, before any window shows, saying why.
    if (!form.load()) {
        std::fputs("kreidon-synth: no audio output could be opened; a sound server (PulseAudio or PipeWire) "
                   "must be running.\n", stderr);
        return 1;
    }
    // On JACK the MIDI port is the output's own client's, read in the cycle that renders.
    if (auto* jack = dynamic_cast<ks::JackAudioDevice*>(synth.engine().audio().device())) form.midi()->shareJackClient(jack);
    form.midi()->start();
    form.keepOnScreen();
    form.show();
    // Ended by a signal, the program ends as before, but with the last session kept first.
    // Should the user-interface thread be too busy to do that, what the session's writer
    // already holds is written out from the signal's watcher thread, and the program ends.
    ks::SessionStore& sessionStore = form.documents()->session().sessionStore();
    ks::TerminationSignals terminationSignals(
        [&form](int signal) {
            form.documents()->session().keepNow();
            form.recording()->stopRecording(false);
            ks::TerminationSignals::endBySignal(signal);
        },
        [&sessionStore](int) { sessionStore.flush(); });
    // A document named on the command line opens once start-up is done and the window is on the screen.
    if (!commandLine.document.isEmpty()) form.documents()->openWhenShown(commandLine.document);
    return app.exec();
}
