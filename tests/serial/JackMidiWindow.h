#pragma once
#include <QAction>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>

#include "AudioWindow.h"
#include "JackMidiSender.h"
#include "midi/qt/MidiHost.h"

namespace ks::test {

inline bool jackServerRunning() { return qEnvironmentVariable("KS_JACK_SERVER_RUNNING") == "1"; }

// The real main window with its MIDI inputs started, beside the private JACK server
// that scripts/test runs; the user's settings go to a folder of the test's own.
class JackMidiWindow : public AudioWindow {
protected:
    void SetUp() override {
        if (!jackServerRunning()) GTEST_SKIP() << "needs the JACK server that scripts/test starts";
        static QTemporaryDir settingsDir;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    // Start-up as the program does it, then the MIDI ports; true when the JACK port is there.
    bool startWithMidi(const char* driver) {
        if (!start(driver)) return false;
        form->midi()->start();
        return form->midi()->jackRunning();
    }

    // Connected, and carrying messages: the server lists the connection and two cycles more
    // have run, so a message sent now reaches the program.
    bool plugIn(JackMidiSender& sender, const std::string& name) {
        return sender.open(name) && sender.connectTo(form->midi()->jackPortName()) && live(sender);
    }
    bool live(const JackMidiSender& sender) {
        if (waitFor([&] { return sender.connectedTo(form->midi()->jackPortName()); }) < 0) return false;
        const std::int64_t listedAt = sender.cycles();
        return waitFor([&] { return sender.cycles() >= listedAt + 2; }) >= 0;
    }

    // Runs the event loop until `done` holds or `ms` pass; the milliseconds it took, or -1.
    // The deadline is generous: on a busy machine a JACK cycle can come late.
    static double waitFor(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return -1;
            runFor(1);
        }
        return clock.nsecsElapsed() / 1e6;
    }

    bool lampLit() const { return synth->panel.Pickeys.colour() == colours::green; }
    bool running() const { return synth->panel.Picture3.colour() == colours::green; }
    QAction* menuItem(const char* name) const { return form->findChild<QAction*>(name); }

    // Every column holds its note (no decay).
    void holdNotes() {
        for (int i = 0; i < kSteps; ++i) synth->panel.slider1[i].setValue(0);
    }
};

}  // namespace ks::test
