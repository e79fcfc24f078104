#include "core/sequencer/HostFollower.h"

#include <algorithm>
#include <cmath>

#include "panel/PanelParameters.h"

namespace ks {
namespace {

// A position this close below a step is on it: hosts' beats carry rounding.
constexpr double kOnStep = 1e-6;
// Tempi beyond this are no music: they would only flood the engine with steps.
constexpr double kMostBeatsPerMinute = 3000;
// Positions beyond this many beats from the song's start are no song's: they are left unread.
constexpr double kFarthestBeat = 1e12;
// Steps owed beyond this many (a beat corrected far forward) are skipped, not played at once.
constexpr std::int64_t kMostOwedSteps = 64;

bool given(const std::optional<double>& v) { return v && std::isfinite(*v); }
bool near(double beat) { return std::isfinite(beat) && std::abs(beat) < kFarthestBeat; }

std::int64_t wrap(std::int64_t step, int length) { return ((step % length) + length) % length; }

}  // namespace

int HostFollower::stepPeriodMs() const {
    if (bpm_ <= 0) return 0;
    const double ms = 60000.0 / (bpm_ * spb());
    const double rounded = std::nearbyint(ms);  // halves to even
    return static_cast<int>(std::clamp(rounded, double(parameters::tempo.min), double(parameters::tempo.max)));
}

void HostFollower::advanceTo(double frame, HostEventSink& out) {
    frame = std::max(frame, cursor_);  // positions come in order; an earlier one counts as now
    if (rolling_ && gridKnown()) {
        const double beatsPerFrame = bpm_ / 60.0 / rate_ * speed_;
        const double end = beat_ + (frame - cursor_) * beatsPerFrame;
        if (onGrid_ && beatsPerFrame > 0) {
            const double steps = spb();
            if (static_cast<double>(nextStep_) < beat_ * steps - static_cast<double>(kMostOwedSteps))
                nextStep_ = static_cast<std::int64_t>(std::ceil(beat_ * steps - kOnStep));
            for (;;) {
                const double at = static_cast<double>(nextStep_) / steps;
                if (!(at < end)) break;
                // A step the corrected beat already passed plays at once.
                out.post(EngineEvent::of(EngineEventKind::Step), std::max(cursor_, cursor_ + (at - beat_) / beatsPerFrame));
                ++nextStep_;
            }
        }
        beat_ = end;
    }
    cursor_ = frame;
}

void HostFollower::endBlock(double frames, HostEventSink& out) {
    advanceTo(frames, out);
    cursor_ = 0;
}

void HostFollower::position(const HostPosition& p, double frame, HostEventSink& out) {
    advanceTo(frame, out);
    bool regridded = false;
    if (given(p.beatUnit) && *p.beatUnit >= 1 && *p.beatUnit <= 64 && *p.beatUnit != unit_) {
        unit_ = *p.beatUnit;
        regridded = true;  // the steps are counted in other beats
    }
    if (given(p.beatsPerBar) && *p.beatsPerBar > 0) perBar_ = *p.beatsPerBar;
    if (given(p.beatsPerMinute) && *p.beatsPerMinute > 0) bpm_ = std::min(*p.beatsPerMinute, kMostBeatsPerMinute);
    const bool wasRolling = rolling_;
    if (given(p.speed)) {
        speed_ = *p.speed;
        rolling_ = speed_ > 0;
    }
    std::optional<double> beat;
    if (given(p.beat))
        beat = *p.beat;
    else if (given(p.bar) && given(p.barBeat) && perBar_ > 0)
        beat = *p.bar * perBar_ + *p.barBeat;
    if (beat && !near(*beat)) beat.reset();
    bool relocated = regridded;
    if (beat) {
        relocated = relocated || !haveBeat_ || std::abs(*beat - beat_) * spb() > kRelocationSteps;
        beat_ = *beat;
        haveBeat_ = true;
    }

    if (!wasRolling && rolling_) {
        start(frame, out);
    } else if (wasRolling && !rolling_) {
        stop(frame, out);
    } else if (rolling_) {
        if (follow_ && gridKnown() && !onGrid_)
            takeGrid(frame, false, out);
        else if (onGrid_ && relocated)
            locate(frame, out);
    } else if (follow_ && relocated && haveBeat_) {
        locate(frame, out);  // stopped: the red lamp shows where the host stands
    }
    if (follow_) showTempo(frame, out);
}

void HostFollower::setFollowTempo(bool on, double frame, HostEventSink& out) {
    if (on == follow_) return;
    advanceTo(frame, out);
    follow_ = on;
    if (!on) {
        leaveGrid(frame, out);  // the pattern runs on at the period it has
        return;
    }
    if (rolling_ && gridKnown()) takeGrid(frame, false, out);
    showTempo(frame, out);
}

void HostFollower::start(double frame, HostEventSink& out) {
    if (follow_ && gridKnown()) {
        takeGrid(frame, true, out);
        return;
    }
    leaveGrid(frame, out);
    // As "play", but step 0 sounds with the host's start instead of a period later.
    out.post(EngineEvent::of(EngineEventKind::Play), frame);
    out.post(EngineEvent::of(EngineEventKind::Step), frame);
}

void HostFollower::stop(double frame, HostEventSink& out) {
    out.post(EngineEvent::of(EngineEventKind::Stop), frame);
    leaveGrid(frame, out);
}

void HostFollower::takeGrid(double frame, bool resume, HostEventSink& out) {
    if (!onGrid_) {
        out.post(EngineEvent::of(EngineEventKind::HostSteps, 1), frame);
        onGrid_ = true;
    }
    locate(frame, out);
    if (resume) out.post(EngineEvent::of(EngineEventKind::Resume), frame);
}

void HostFollower::leaveGrid(double frame, HostEventSink& out) {
    if (!onGrid_) return;
    out.post(EngineEvent::of(EngineEventKind::HostSteps, 0), frame);
    onGrid_ = false;
}

void HostFollower::locate(double frame, HostEventSink& out) {
    nextStep_ = static_cast<std::int64_t>(std::ceil(beat_ * spb() - kOnStep));
    out.post(EngineEvent::of(EngineEventKind::Locate, static_cast<int>(wrap(nextStep_, length_))), frame);
}

void HostFollower::showTempo(double frame, HostEventSink& out) {
    const int period = stepPeriodMs();
    if (period <= 0 || period == shownPeriod_) return;
    shownPeriod_ = period;
    out.post(EngineEvent::slider(SliderId::sltempo, 0, period), frame);
}

}  // namespace ks
