/*
 * Three ways of driving a handler from a TimerSwitch. RepeatingTimer restarts a QTimer at the
 * switch's interval, PacedTimer counts elapsed intervals on a steady clock and applies the due
 * ones when poll() is called, and ScheduledTimer arms a single-shot timer for each step's due time
 * from a StepSchedule. Each constructor registers follow() with the switch and calls it once, so a
 * switch already ticking starts the timer at once.
 */
#include "ui/TimerDriver.h"

#include <cmath>

namespace ks {

RepeatingTimer::RepeatingTimer(TimerSwitch& sw, std::function<void()> handler, QObject* parent)
    : QObject(parent), switch_(sw), handler_(std::move(handler)) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { handler_(); });
    switch_.listen([this] { follow(); });
    follow();
}

void RepeatingTimer::follow() {
    // A Qt timer of 0 ms would fire continuously; an Interval of 0 means no ticks.
    if (switch_.ticking()) {
        // QTimer::start resets the countdown, so restarting on every switch notification would
        // push the next tick back; it restarts only when stopped or when the interval changed.
        if (!timer_.isActive() || timer_.interval() != switch_.interval()) timer_.start(switch_.interval());
    } else {
        timer_.stop();
    }
}

PacedTimer::PacedTimer(TimerSwitch& sw, std::function<void()> handler, QObject* parent)
    : QObject(parent), switch_(sw), handler_(std::move(handler)) {
    clock_.start();
    switch_.listen([this] { follow(); });
    follow();
}

void PacedTimer::follow() {
    const bool ticking = switch_.ticking();
    // The pacer starts from the current tick index (elapsed ms / interval), so time spent stopped
    // is never paid back as ticks.
    if (ticking && !running_) pacer_.start(clock_.elapsed() / switch_.interval());
    running_ = ticking;
}

void PacedTimer::poll() {
    if (!running_) return;
    // Ticks due since the last poll; with a 1 ms interval a 7 ms gap between polls gives 7 handler
    // calls in a row.
    const std::int64_t due = pacer_.due(clock_.elapsed() / switch_.interval());
    for (std::int64_t i = 0; i < due; ++i) handler_();
    applied_ += due;
}

ScheduledTimer::ScheduledTimer(TimerSwitch& sw, std::function<void()> handler, QObject* parent)
    : QObject(parent), switch_(sw), handler_(std::move(handler)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
    switch_.listen([this] { follow(); });
    follow();
}

void ScheduledTimer::follow() {
    if (!switch_.ticking()) {
        running_ = false;
        timer_.stop();
        return;
    }
    if (!running_) {
        running_ = true;
        schedule_.start(nowMs(), switch_.interval());
    } else {
        // A changed interval while running goes to setPeriod instead of a fresh start, keeping the
        // schedule's origin.
        schedule_.setPeriod(switch_.interval());
    }
    arm();
}

void ScheduledTimer::arm() {
    const double wait = schedule_.nextDue() - nowMs();
    // Flooring makes the timer wake before the due time rather than after; a wait of 3.7 ms arms 3
    // ms, and fire() then sees 0.7 ms left, under 1, and runs. An overdue step arms 0.
    timer_.start(wait > 0 ? static_cast<int>(std::floor(wait)) : 0);
}

void ScheduledTimer::fire() {
    if (!running_) return;
    // Qt timers may fire a little early: wait out the rest of the millisecond.
    if (schedule_.nextDue() - nowMs() >= 1.0) {
        arm();
        return;
    }
    handler_();
    if (!running_) return;  // the handler may have stopped the clock
    // Advances the schedule past the step just run, measured at the current time.
    schedule_.stepped(nowMs());
    arm();
}

}  // namespace ks
