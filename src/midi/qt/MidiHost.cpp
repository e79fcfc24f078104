/*
 * Owns the MIDI settings and one mapper for each input, ALSA and JACK, each with its own sink. The
 * settings are read from the user's file at construction and written back on each change. start
 * runs once: it opens the ALSA port, keeping a reason when that fails. It then either attaches the
 * JACK input to the audio device's client, after switching the JACK sink to engine-timeline times,
 * or opens a JACK client of its own.
 */
#include "midi/qt/MidiHost.h"

#include <QFileInfo>
#include <QSettings>
#include <cstdio>

#include "files/qt/SettingsFile.h"

namespace ks {
namespace {
QSettings userSettings() { return QSettings(userSettingsPath(), QSettings::IniFormat); }
constexpr const char* kBaseNoteKey = "midi/baseNote";
constexpr const char* kFollowClockKey = "midi/followClock";
}  // namespace

MidiHost::MidiHost(PerformanceSink& alsaSink, PerformanceSink& jackSink, QObject* parent)
    : QObject(parent), alsaMapper_(alsaSink, settings_), jackMapper_(jackSink, settings_), alsa_(alsaMapper_), jack_(jackMapper_), jackSink_(jackSink) {
    // A hand-edited or damaged settings file gives the defaults, or values within bounds.
    const QSettings stored = userSettings();
    bool ok = false;
    const int base = stored.value(kBaseNoteKey, MidiSettings::kDefaultBaseNote).toInt(&ok);
    settings_.baseNote = ok ? MidiSettings::clampBaseNote(base) : MidiSettings::kDefaultBaseNote;
    const QVariant follow = stored.value(kFollowClockKey, false);
    // Any stored text other than "true" leaves clock following off.
    settings_.followClock = follow.toString() == "true";
}

MidiHost::~MidiHost() {
    // Both input threads end here, before the sink can go.
    jack_.stop();
    alsa_.stop();
}

void MidiHost::start() {
    if (started_) return;
    started_ = true;
    if (!alsa_.start(kName)) {
        std::fprintf(stderr, "%s: no ALSA sequencer (/dev/snd/seq), so no ALSA MIDI port; playing on without it\n", kName);
        alsaProblem_ = QFileInfo::exists("/dev/snd/seq") ? "the ALSA sequencer refused the port"
                                                         : "no ALSA sequencer (/dev/snd/seq)";
    }
    if (jackDevice_) {
        // Set before attach, since the attached port's cycles deliver engine-timeline times as
        // soon as they begin.
        jackSink_.timesOnEngineTimeline(true);
        jack_.attach(*jackDevice_);
    } else {
        jack_.start(kName);
    }
    emit portsChanged();
}

std::string MidiHost::alsaPortName() const {
    if (!alsa_.running()) return {};
    // The client name and the port number joined by a colon.
    return std::string(kName) + ":" + std::to_string(alsa_.port());
}

void MidiHost::setBaseNote(int note) {
    note = MidiSettings::clampBaseNote(note);
    // Compared after clamping: asking for 200 gives 116, and if 116 is already set nothing is
    // saved or signalled.
    if (note == settings_.baseNote) return;
    settings_.baseNote = note;
    save();
    emit settingsChanged();
}

void MidiHost::setFollowClock(bool on) {
    if (on == settings_.followClock) return;
    settings_.followClock = on;
    save();
    emit settingsChanged();
}

void MidiHost::save() {
    QSettings stored = userSettings();
    stored.setValue(kBaseNoteKey, settings_.baseNote.load());
    stored.setValue(kFollowClockKey, settings_.followClock.load());
    // A non-empty result is the reason the file could not be written; it is passed on through the
    // signal.
    const QString reason = writeSettings(stored);
    if (!reason.isEmpty()) emit settingsNotWritten(reason);
}

}  // namespace ks
