// The MIDI menu's items, each a call on the MIDI host, and what input shows on the panel.
#include "app/MidiFeature.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "engine/Synth.h"
#include "midi/EnginePerformanceSink.h"
#include "midi/qt/MidiHost.h"

namespace ks {

QString MidiFeature::portsLine(const MidiHost& host) {
    if (!host.started()) return "MIDI input not started";
    QStringList open;
    if (host.alsaRunning()) open << "ALSA port " + QString::fromStdString(host.alsaPortName());
    if (host.jackRunning()) open << "JACK port " + QString::fromStdString(host.jackPortName());
    if (!open.isEmpty()) return open.join(", ");
    return QString("No MIDI input: %1, no JACK server running").arg(QString::fromStdString(host.alsaProblem()));
}

QString MidiFeature::nextStepLine(const MidiHost& host) {
    if (!host.started()) return {};
    const bool alsa = host.alsaRunning(), jack = host.jackRunning();
    if (alsa && jack) return "To play: connect a MIDI keyboard or program to a port (aconnect for ALSA, a JACK patchbay for JACK)";
    if (alsa) return "To play: connect a MIDI keyboard or program to the port (aconnect, or a patchbay)";
    if (jack) return "To play: connect a MIDI keyboard or program to the port in a JACK patchbay (jack_connect, qjackctl)";
    const QString sequencer = QString::fromStdString(host.alsaProblem()).startsWith("no ALSA sequencer")
                                  ? "load the ALSA sequencer (modprobe snd-seq)"
                                  : "allow your user the ALSA sequencer (the audio group)";
    return QString("To play from MIDI: %1 or start a JACK server, then start Kreidon Synth 3 again").arg(sequencer);
}

MidiFeature::MidiFeature(Synth& synth, Window& window, QObject* parent) : QObject(parent), synth_(synth) {
    // Each input thread plays into the engine through a lane of its own.
    feedback_ = std::make_unique<MidiFeedback>();
    alsaSink_ = std::make_unique<EnginePerformanceSink>(synth_.engine(), 0, *feedback_);
    jackSink_ = std::make_unique<EnginePerformanceSink>(synth_.engine(), 1, *feedback_);
    host_ = std::make_unique<MidiHost>(*alsaSink_, *jackSink_);
    MidiHost* host = host_.get();

    menu_ = new QMenu("&MIDI", window.windowWidget());
    menu_->setObjectName("mnumidi");
    // What a keyboard or a program can be connected to, or why there is nothing.
    QAction* ports = menu_->addAction(portsLine(*host));
    ports->setObjectName("mnumidiports");
    ports->setEnabled(false);
    // What to do with them, or to have one.
    QAction* nextStep = menu_->addAction(nextStepLine(*host));
    nextStep->setObjectName("mnumidinext");
    nextStep->setEnabled(false);
    nextStep->setVisible(!nextStep->text().isEmpty());
    menu_->addSeparator();
    QAction* down = menu_->addAction("Octave down", this, [host] { host->octaveDown(); });
    down->setObjectName("mnuoctavedown");
    QAction* up = menu_->addAction("Octave up", this, [host] { host->octaveUp(); });
    up->setObjectName("mnuoctaveup");
    menu_->addSeparator();

    // C4 is middle C, note 60. A base note off these five (from octave steps) checks none.
    auto* bases = new QActionGroup(menu_);
    bases->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int octave = 2; octave <= 6; ++octave) {
        const int note = 12 * (octave + 1);
        QAction* a = menu_->addAction(QString("C%1").arg(octave));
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
    menu_->addSeparator();
    QAction* follow = menu_->addAction("Follow MIDI clock");
    follow->setObjectName("mnufollowclock");
    follow->setCheckable(true);
    connect(follow, &QAction::toggled, this, [host](bool on) { host->setFollowClock(on); });

    auto show = [host, ports, nextStep, down, up, bases, follow] {
        ports->setText(portsLine(*host));
        nextStep->setText(nextStepLine(*host));
        nextStep->setVisible(!nextStep->text().isEmpty());
        // Without any MIDI input the choices would change nothing that can be heard.
        const bool anyInput = !host->started() || host->alsaRunning() || host->jackRunning();
        down->setEnabled(anyInput && host->canOctaveDown());
        up->setEnabled(anyInput && host->canOctaveUp());
        bases->setEnabled(anyInput);
        follow->setEnabled(anyInput);
        for (QAction* a : bases->actions()) a->setChecked(a->data().toInt() == host->baseNote());
        follow->setChecked(host->followClock());
    };
    connect(host, &MidiHost::settingsChanged, this, show);
    connect(host, &MidiHost::portsChanged, this, show);
    // A JACK server can go while the program runs.
    connect(menu_, &QMenu::aboutToShow, this, show);
    connect(host, &MidiHost::settingsNotWritten, this, &MidiFeature::settingsNotWritten);
    show();
}

MidiFeature::~MidiFeature() { host_.reset(); }

void MidiFeature::showInput() {
    if (const auto on = feedback_->takeLamp()) synth_.panel.Pickeys.setColour(*on ? colours::green : colours::black);
    if (const auto period = feedback_->takeTempo()) synth_.panel.sltempo.setValue(synth_.panel.sltempo.clamp(*period));
}

}  // namespace ks
