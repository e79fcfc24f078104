#pragma once
#include <QObject>
#include <string>

#include "midi/MidiMapper.h"
#include "midi/MidiSettings.h"
#include "midi/PerformanceSink.h"
#include "midi/alsa/AlsaSeqInput.h"
#include "midi/jack/JackMidiInput.h"

namespace ks {

// Owns the MIDI inputs and the user's MIDI settings (base note, follow clock), kept in
// the user's settings file. Everything that arrives goes to the sink given from outside,
// which must outlive this.
class MidiHost : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kName = "Kreidon Synth 3";  // the ports' and clients' name

    explicit MidiHost(PerformanceSink& sink, QObject* parent = nullptr) : MidiHost(sink, sink, parent) {}
    // A sink for each input: each is called from its own input's thread only.
    MidiHost(PerformanceSink& alsaSink, PerformanceSink& jackSink, QObject* parent = nullptr);
    ~MidiHost() override;

    // Opens the ALSA sequencer port and, when a JACK server runs, the JACK MIDI port.
    // Without a sequencer it says so once on stderr; without JACK it says nothing.
    void start();
    // Before start(): the JACK MIDI port is the one of the audio device's client, read in the
    // cycle that renders the sound (null: a client of its own).
    void shareJackClient(JackAudioDevice* device) { jackDevice_ = device; }

    bool started() const { return started_; }
    bool alsaRunning() const { return alsa_.running(); }
    bool jackRunning() const { return jack_.running(); }
    std::string jackPortName() const { return jack_.portName(); }
    // The ALSA port as a connection names it, "client name:port"; empty when not running.
    std::string alsaPortName() const;
    // Why there is no ALSA port after start(), in a few words; empty while it runs.
    std::string alsaProblem() const { return alsaProblem_; }

    int baseNote() const { return settings_.baseNote; }
    void setBaseNote(int note);  // held within 0..116, saved
    void octaveDown() { setBaseNote(baseNote() - 12); }
    void octaveUp() { setBaseNote(baseNote() + 12); }
    bool canOctaveDown() const { return baseNote() - 12 >= MidiSettings::kLowestBaseNote; }
    bool canOctaveUp() const { return baseNote() + 12 <= MidiSettings::kHighestBaseNote; }

    bool followClock() const { return settings_.followClock; }
    void setFollowClock(bool on);

signals:
    void settingsChanged();
    // start() opened what it could: the ports to name are known.
    void portsChanged();
    // The choices could not be written to the settings file, for this reason; they hold for this run.
    void settingsNotWritten(const QString& reason);

private:
    void save();

    MidiSettings settings_;
    MidiMapper alsaMapper_;
    MidiMapper jackMapper_;
    AlsaSeqInput alsa_;
    JackMidiInput jack_;
    PerformanceSink& jackSink_;
    JackAudioDevice* jackDevice_ = nullptr;
    bool started_ = false;
    std::string alsaProblem_;
};

}  // namespace ks
