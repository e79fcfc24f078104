// The MIDI menu: the base note of the twelve notes that play, and whether the step
// clock follows an incoming MIDI clock.
#include <QAction>
#include <QActionGroup>
#include <QMenuBar>

#include "app/Form1.h"
#include "midi/qt/MidiHost.h"
#include "midi/EnginePerformanceSink.h"

namespace ks {

void Form1::buildMidiMenu() {
    // Each input thread plays into the engine through a lane of its own.
    midiFeedback_ = std::make_unique<MidiFeedback>();
    alsaSink_ = std::make_unique<EnginePerformanceSink>(synth_.engine(), 0, *midiFeedback_);
    jackSink_ = std::make_unique<EnginePerformanceSink>(synth_.engine(), 1, *midiFeedback_);
    midi_ = std::make_unique<MidiHost>(*alsaSink_, *jackSink_);
    MidiHost* host = midi_.get();

    QMenu* menu = menuBar()->addMenu("&MIDI");
    menu->setObjectName("mnumidi");
    QAction* down = menu->addAction("Octave down", this, [host] { host->octaveDown(); });
    down->setObjectName("mnuoctavedown");
    QAction* up = menu->addAction("Octave up", this, [host] { host->octaveUp(); });
    up->setObjectName("mnuoctaveup");
    menu->addSeparator();

    // C4 is middle C, note 60. A base note off these five (from octave steps) checks none.
    auto* bases = new QActionGroup(menu);
    bases->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int octave = 2; octave <= 6; ++octave) {
        const int note = 12 * (octave + 1);
        QAction* a = menu->addAction(QString("C%1").arg(octave));
        a->setObjectName(QString("mnubaseC%1").arg(octave));
        a->setCheckable(true);
        // Picking the base note in force again keeps it checked.
        connect(a, &QAction::triggered, this, [host, note, a] {
            host->setBaseNote(note);
            a->setChecked(true);
        });
        a->setData(note);
        bases->addAction(a);
    }
    menu->addSeparator();
    QAction* follow = menu->addAction("Follow MIDI clock");
    follow->setObjectName("mnufollowclock");
    follow->setCheckable(true);
    connect(follow, &QAction::toggled, this, [host](bool on) { host->setFollowClock(on); });

    auto show = [host, down, up, bases, follow] {
        down->setEnabled(host->canOctaveDown());
        up->setEnabled(host->canOctaveUp());
        for (QAction* a : bases->actions()) a->setChecked(a->data().toInt() == host->baseNote());
        follow->setChecked(host->followClock());
    };
    connect(host, &MidiHost::settingsChanged, this, show);
    connect(host, &MidiHost::settingsNotWritten, this, &Form1::tellSettingsNotWritten);
    show();
}

void Form1::showMidi() {
    if (!midiFeedback_) return;
    if (const auto on = midiFeedback_->takeLamp()) synth_.panel.Pickeys.setColour(*on ? colours::green : colours::black);
    if (const auto period = midiFeedback_->takeTempo()) synth_.panel.sltempo.setValue(synth_.panel.sltempo.clamp(*period));
}

}  // namespace ks
