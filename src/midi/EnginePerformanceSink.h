#pragma once
#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/SoundEngine.h"
#include "midi/PerformanceSink.h"

namespace ks {

// What MIDI input did that the window shows: the key lamp and the tempo slider. Written by
// the input threads, taken by the window at display rate; the newest value wins.
class MidiFeedback {
public:
    void lamp(bool on) {
        lampOn_.store(on, std::memory_order_relaxed);
        if (on) litSince_.store(true, std::memory_order_relaxed);
        lampSeq_.fetch_add(1, std::memory_order_release);
    }
    void tempo(int periodMs) {
        tempo_.store(periodMs, std::memory_order_relaxed);
        tempoSeq_.fetch_add(1, std::memory_order_release);
    }
    // Window thread: the lamp or tempo set since the last call, if any. A note that came and
    // went between two calls still lights the lamp for one call.
    std::optional<bool> takeLamp();
    std::optional<int> takeTempo();

private:
    std::atomic<bool> lampOn_{false};
    std::atomic<bool> litSince_{false};
    std::atomic<int> tempo_{0};
    std::atomic<std::uint64_t> lampSeq_{0}, tempoSeq_{0};
    std::uint64_t lampSeen_ = 0, tempoSeen_ = 0;  // the window's
    bool offOwed_ = false;                         // the window's: a short note shown, its end not yet
};

// MIDI input played into the sound engine: each call becomes an event on the engine's
// timeline at its arrival time, through the engine's queue for this input's thread (one
// sink per input thread). Nothing blocks, nothing allocates.
class EnginePerformanceSink : public PerformanceSink {
public:
    EnginePerformanceSink(SoundEngine& engine, int lane, MidiFeedback& feedback)
        : engine_(engine), lane_(lane), feedback_(feedback) {}

    void noteOn(int tone, std::int64_t timeNs) override;
    void noteOff(std::int64_t timeNs) override;
    void start(std::int64_t timeNs) override;
    void resume(std::int64_t timeNs) override;
    void stop(std::int64_t timeNs) override;
    void followTempo(int periodMs, std::int64_t timeNs) override;
    void timesOnEngineTimeline(bool on) override {
        clock_.store(on ? EventClock::Timeline : EventClock::Steady, std::memory_order_relaxed);
    }

private:
    void post(EngineEvent e, std::int64_t timeNs);

    SoundEngine& engine_;
    int lane_;
    MidiFeedback& feedback_;
    std::atomic<EventClock> clock_{EventClock::Steady};
};

}  // namespace ks
