/*
 * Turns MIDI performance into timed engine events on this sink's lane, and keeps feedback that a
 * window polls: a lamp for notes and the latest tempo followed. takeLamp and takeTempo each load a
 * sequence number and answer only when it differs from the last one they saw.
 */
#include "midi/EnginePerformanceSink.h"

#include <algorithm>

namespace ks {

// A flash shorter than one poll (lit since the last poll but already off) is returned as true now,
// with off owed to the next call, so the window still shows it.
std::optional<bool> MidiFeedback::takeLamp() {
    const std::uint64_t seq = lampSeq_.load(std::memory_order_acquire);
    if (seq == lampSeen_) {
        if (!offOwed_) return std::nullopt;
        offOwed_ = false;
        return lampOn_.load(std::memory_order_relaxed);
    }
    lampSeen_ = seq;
    offOwed_ = false;
    const bool lit = litSince_.exchange(false, std::memory_order_relaxed);
    const bool on = lampOn_.load(std::memory_order_relaxed);
    if (lit && !on) {
        offOwed_ = true;
        return true;
    }
    return on;
}

std::optional<int> MidiFeedback::takeTempo() {
    const std::uint64_t seq = tempoSeq_.load(std::memory_order_acquire);
    if (seq == tempoSeen_) return std::nullopt;
    tempoSeen_ = seq;
    return tempo_.load(std::memory_order_relaxed);
}

// Stamps the event with its time and the current clock before handing it to the engine.
void EnginePerformanceSink::post(EngineEvent e, std::int64_t timeNs) {
    e.timeNs = timeNs;
    e.clock = clock_.load(std::memory_order_relaxed);
    engine_.postExternal(lane_, e);
}

void EnginePerformanceSink::noteOn(int tone, std::int64_t timeNs) {
    // Tones outside 1..12 are dropped, and the lamp is left unchanged.
    if (tone < 1 || tone > 12) return;
    post(EngineEvent::of(EngineEventKind::Note, tone), timeNs);
    feedback_.lamp(true);
}

void EnginePerformanceSink::noteOff(std::int64_t) { feedback_.lamp(false); }

void EnginePerformanceSink::start(std::int64_t timeNs) { post(EngineEvent::of(EngineEventKind::Play), timeNs); }

void EnginePerformanceSink::resume(std::int64_t timeNs) { post(EngineEvent::of(EngineEventKind::Resume), timeNs); }

void EnginePerformanceSink::stop(std::int64_t timeNs) { post(EngineEvent::of(EngineEventKind::Stop), timeNs); }

void EnginePerformanceSink::followTempo(int periodMs, std::int64_t timeNs) {
    // Clamped to 1..1600 ms, the same range ClockFollower reports.
    const int period = std::clamp(periodMs, 1, 1600);
    // The step clock follows at once; the slider shows it when the window next looks.
    post(EngineEvent::slider(SliderId::sltempo, 0, period), timeNs);
    feedback_.tempo(period);
}

}  // namespace ks
