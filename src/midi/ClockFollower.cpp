#include "midi/ClockFollower.h"

#include <algorithm>
#include <cmath>

namespace ks {
namespace {
constexpr double kNsPerMs = 1e6;
// Pulses further apart than two pulses of the slowest step mean the clock stopped.
constexpr std::int64_t kGapNs =
    static_cast<std::int64_t>(2.0 * ClockFollower::kMaxPeriodMs / ClockFollower::kPulsesPerStep * kNsPerMs);
constexpr double kMinLateNs = 1e6;  // at very fast tempi, scheduling noise is not lateness
// How far off a line of that slope a pulse may lie and still be on time.
double onTimeToleranceNs(double slopeNs) { return std::max(ClockFollower::kLate * slopeNs, kMinLateNs); }
}  // namespace

void ClockFollower::restart() {
    count_ = 0;
    first_ = 0;
    sinceReport_ = 0;
    lastSlopeNs_ = 0;
}

bool ClockFollower::onTheLastLine(std::int64_t number, std::int64_t timeNs) const {
    if (lastSlopeNs_ <= 0) return false;
    const double predicted = lastOriginTimeNs_ + lastSlopeNs_ * double(number - lastOriginNumber_);
    return std::abs(double(timeNs) - predicted) <= onTimeToleranceNs(lastSlopeNs_);
}

void ClockFollower::keepFrom(int i) {
    if (i <= 0) return;
    first_ = slot(i);
    count_ -= i;
}

int ClockFollower::newestAtOrBefore(std::int64_t number) const {
    for (int i = count_ - 1; i >= 0; --i)
        if (!bunchedAt(i) && numberAt(i) <= number) return i;
    return -1;
}

ClockFollower::Line ClockFollower::fit(const Line* leaveOutFarFrom) const {
    // Least squares of arrival time against pulse number, both taken from the oldest point.
    const std::int64_t n0 = numberAt(0), t0 = timeAt(0);
    const double tolerance = leaveOutFarFrom ? onTimeToleranceNs(leaveOutFarFrom->slopeNs) : 0;
    auto kept = [&](int i) {
        if (bunchedAt(i)) return false;
        if (!leaveOutFarFrom) return true;
        const double predicted = leaveOutFarFrom->interceptNs + leaveOutFarFrom->slopeNs * double(numberAt(i) - n0);
        return std::abs(double(timeAt(i) - t0) - predicted) <= tolerance;
    };
    double sx = 0, sy = 0;
    int n = 0;
    for (int i = 0; i < count_; ++i)
        if (kept(i)) {
            sx += double(numberAt(i) - n0);
            sy += double(timeAt(i) - t0);
            ++n;
        }
    Line line;
    line.points = n;
    if (n < 2) return line;
    const double mx = sx / n, my = sy / n;
    double sxy = 0, sxx = 0;
    for (int i = 0; i < count_; ++i)
        if (kept(i)) {
            const double dx = double(numberAt(i) - n0) - mx;
            sxy += dx * (double(timeAt(i) - t0) - my);
            sxx += dx * dx;
        }
    if (sxx <= 0) return line;
    line.slopeNs = sxy / sxx;
    line.interceptNs = my - line.slopeNs * mx;
    return line;
}

bool ClockFollower::tempoChanged(const Line& line) {
    // The pulse of the last step (a) and of the step before (b), from the raw arrivals.
    const std::int64_t newest = numberAt(count_ - 1);
    const int ia = newestAtOrBefore(newest - kPulsesPerStep);
    if (ia < 0) return false;
    const int ib = newestAtOrBefore(numberAt(ia) - kPulsesPerStep);
    if (ib < 0) return false;
    const double a = double(timeAt(count_ - 1) - timeAt(ia)) / double(newest - numberAt(ia));
    const double b = double(timeAt(ia) - timeAt(ib)) / double(numberAt(ia) - numberAt(ib));
    const double s = line.slopeNs;
    const bool bothOff = std::abs(a - s) > kTempoChange * s && std::abs(b - s) > kTempoChange * s && (a > s) == (b > s);
    // A bunch of late pulses makes one of the two long and the other short; a new tempo, both alike.
    const bool alike = std::abs(a - b) < 0.1 * std::max(a, b);
    if (!bothOff || !alike) return false;
    keepFrom(ib);
    return true;
}

int ClockFollower::pulse(std::int64_t timeNs) {
    if (count_ > 0) {
        const std::int64_t last = timeAt(count_ - 1);
        // A source whose time is estimated (JACK's frame times) can put a pulse a little
        // before the one it sent earlier: that pulse came with it. Further back, or after a
        // long gap that left the last fit, the clock starts again.
        if (timeNs < last && last - timeNs <= kJitterBackNs) timeNs = last;
        if (timeNs < last || (timeNs - last > kGapNs && !onTheLastLine(pulseNumber_ + 1, timeNs))) restart();
    }
    ++pulseNumber_;
    const bool bunched = count_ > 0 && timeNs - timeAt(count_ - 1) < kBunchedNs;
    if (bunched) {
        // This pulse and the one before came together: one point marks the bunch, out of the fit.
        times_[slot(count_ - 1)] = timeNs;
        numbers_[slot(count_ - 1)] = pulseNumber_;
        bunched_[slot(count_ - 1)] = true;
    } else {
        if (count_ == kWindow) keepFrom(1);
        times_[slot(count_)] = timeNs;
        numbers_[slot(count_)] = pulseNumber_;
        bunched_[slot(count_)] = false;
        ++count_;
    }

    if (++sinceReport_ < kPulsesPerStep || bunched) return 0;
    if (count_ < 2 || numberAt(count_ - 1) - numberAt(0) < kPulsesPerStep) return 0;

    const Line all = fit(nullptr);
    if (all.points < 2) return 0;
    sinceReport_ = 0;
    Line line = fit(&all);
    if (line.points < all.points / 2 || line.points < 2) line = all;
    if (tempoChanged(line)) line = fit(nullptr);
    if (line.points < 2) return 0;
    lastSlopeNs_ = line.slopeNs;
    lastOriginNumber_ = numberAt(0);
    lastOriginTimeNs_ = double(timeAt(0)) + line.interceptNs;

    double period = line.slopeNs * kPulsesPerStep / kNsPerMs;
    if (!(period >= kMinPeriodMs)) period = kMinPeriodMs;  // also catches NaN
    if (period > kMaxPeriodMs) period = kMaxPeriodMs;
    if (reported_ != 0 && std::abs(period - reported_) <= kHysteresisMs) return 0;
    const int rounded = static_cast<int>(std::lround(period));
    if (rounded == reported_) return 0;
    reported_ = rounded;
    return reported_;
}

}  // namespace ks
