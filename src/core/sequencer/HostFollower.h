#pragma once
#include <cstdint>

#include "core/sequencer/HostPosition.h"
#include "engine/EngineEvent.h"

namespace ks {

// Where a HostFollower's engine events go: each at a frame of the host's current block, a
// fraction of a frame for a step on the beat grid. Called on the host's audio thread.
class HostEventSink {
public:
    virtual void post(const EngineEvent& e, double frame) = 0;

protected:
    ~HostEventSink() = default;
};

// The step clock following a host's transport, block by block, on the host's audio thread.
//
// Rolling plays the pattern and stopped stops it, as "stop" does. With the host's tempo
// followed and its beat known, the steps fall on the host's beat grid at the mapping of
// "Follow MIDI clock" (a step is a sixteenth note: four to a quarter-note beat), the step
// period shows the host's tempo, and a relocation moves the step clock to the step the new
// position falls on (the step numbered from the start of the song, wrapped into the pattern's
// length): from a position between two steps the next step on the grid plays next. Without
// them the pattern keeps its own tempo and only starts, from step 0 at once, and stops with
// the host.
//
// Call, for each block: setPatternLength() and setFollowTempo() as they stand, position() for
// every position the host gives at its frame (in order), then endBlock(). Fixed state: nothing
// allocates, locks or calls the system.
class HostFollower {
public:
    // Four steps to a quarter note, as six of MIDI's 24 clock pulses to a quarter make a step.
    static constexpr double kStepsPerQuarterNote = 4;
    // A host position further than this from where the beat ran to is a relocation; nearer, it
    // only corrects the running beat (hosts round their positions, JACK's to 1/1920 beat).
    static constexpr double kRelocationSteps = 0.05;

    explicit HostFollower(double hostRate) : rate_(hostRate > 0 ? hostRate : 48000) {}

    // The pattern's length the engine will have when this block's events land (Slider6).
    void setPatternLength(int steps) { length_ = steps < 1 ? 1 : (steps > 32 ? 32 : steps); }
    // "Follow host tempo", from `frame` on.
    void setFollowTempo(bool on, double frame, HostEventSink& out);
    void position(const HostPosition& p, double frame, HostEventSink& out);
    // The steps on the grid up to the block's end; the next block's frames count from 0.
    void endBlock(double frames, HostEventSink& out);

    bool rolling() const { return rolling_; }
    bool followsGrid() const { return onGrid_; }
    // The step period the host's tempo gives, in milliseconds within the tempo slider's range
    // (the mapping of MIDI clock's steps); 0 while the host gave no tempo.
    int stepPeriodMs() const;
    static double stepsPerBeat(double beatUnit) { return kStepsPerQuarterNote * 4.0 / beatUnit; }

private:
    void advanceTo(double frame, HostEventSink& out);
    bool gridKnown() const { return haveBeat_ && bpm_ > 0; }
    void start(double frame, HostEventSink& out);
    void stop(double frame, HostEventSink& out);
    void takeGrid(double frame, bool running, HostEventSink& out);
    void leaveGrid(double frame, HostEventSink& out);
    void locate(double frame, HostEventSink& out);
    void showTempo(double frame, HostEventSink& out);
    double spb() const { return stepsPerBeat(unit_); }

    double rate_;
    int length_ = 32;
    bool follow_ = true;
    bool rolling_ = false;
    double speed_ = 0;
    bool haveBeat_ = false;
    double beat_ = 0;       // the host's beat at frame cursor_ of this block
    double cursor_ = 0;
    double bpm_ = 0;        // 0: not given
    double unit_ = 4;
    double perBar_ = 0;     // 0: not given
    bool onGrid_ = false;   // the engine's steps come from this grid (HostSteps on)
    std::int64_t nextStep_ = 0;  // the next grid step to post, counted from the song's start
    int shownPeriod_ = 0;
};

}  // namespace ks
