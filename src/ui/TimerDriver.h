#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "panel/TimerSwitch.h"
#include "sequencer/StepSchedule.h"
#include "sound/LevelDecay.h"

namespace ks {

// Runs a handler every millisecond while its switch ticks (the waveform timer).
class RepeatingTimer : public QObject {
    Q_OBJECT
public:
    RepeatingTimer(TimerSwitch& sw, std::function<void()> handler, QObject* parent = nullptr);

private:
    void follow();
    TimerSwitch& switch_;
    std::function<void()> handler_;
    QTimer timer_;
};

// The decay timer: one handler call per elapsed millisecond while it ticks, counted
// on a steady clock, because a 1 ms timer fires less often than that. It has no wake-up
// of its own: poll() runs from the waveform timer's, which halves the program's wake-ups.
class PacedTimer : public QObject {
    Q_OBJECT
public:
    PacedTimer(TimerSwitch& sw, std::function<void()> handler, QObject* parent = nullptr);
    std::int64_t ticksApplied() const { return applied_; }
    // Applies the ticks that fell due since the last call.
    void poll();

private:
    void follow();
    TimerSwitch& switch_;
    std::function<void()> handler_;
    QElapsedTimer clock_;
    DecayPacer pacer_;
    bool running_ = false;
    std::int64_t applied_ = 0;
};

// The step clock: step n at start + n * Interval, without drift.
class ScheduledTimer : public QObject {
    Q_OBJECT
public:
    ScheduledTimer(TimerSwitch& sw, std::function<void()> handler, QObject* parent = nullptr);

private:
    void follow();
    void arm();
    void fire();
    double nowMs() const { return clock_.nsecsElapsed() / 1e6; }
    TimerSwitch& switch_;
    std::function<void()> handler_;
    QTimer timer_;
    QElapsedTimer clock_;
    StepSchedule schedule_;
    bool running_ = false;
};

}  // namespace ks
