/*
 * Measures rendered 16-bit mono sounds and board pictures for the example tests. Most sound
 * measures cut the samples into fixed windows through windows(), measure each with rms or
 * zeroCrossings, and return the track; dipsPerSecond then counts swings in such a track.
 * differingShare and pitchTrack share one silence threshold, so "silent" means the same in both.
 * The functions keep no state and need no order of calls.
 */
#include "SoundMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/DrawMapping.h"

namespace ks::test {
namespace {

// Turns sample counts into time: 441 samples are 20 ms, 220 are about 10 ms.
constexpr double kRate = 22050;
constexpr double kSilentRms = 200;  // under 1 % of full scale

// Counts sign changes, with 0 taken as positive; two crossings make one cycle, which is why
// pitchTrack halves the count.
int zeroCrossings(Samples s) {
    int n = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if ((s[i - 1] < 0 && s[i] >= 0) || (s[i - 1] >= 0 && s[i] < 0)) ++n;
    return n;
}

// A trailing part shorter than `size` is dropped: 1000 samples in windows of 441 give two values,
// and the last 118 samples are never measured.
std::vector<double> windows(Samples s, std::size_t size, double (*measure)(Samples)) {
    std::vector<double> out;
    for (std::size_t at = 0; at + size <= s.size(); at += size) out.push_back(measure(s.subspan(at, size)));
    return out;
}

}  // namespace

double differingShare(Samples a, Samples b) {
    constexpr std::size_t kFrame = 1024;
    // Whole frames of the shorter sound only; under 1024 samples there are none, and the result 0
    // reads as "no difference".
    const std::size_t n = std::min(a.size(), b.size()) / kFrame;
    if (n == 0) return 0;
    int differing = 0;
    for (std::size_t f = 0; f < n; ++f) {
        const Samples fa = a.subspan(f * kFrame, kFrame), fb = b.subspan(f * kFrame, kFrame);
        const double ra = rms(fa), rb = rms(fb);
        const bool silentA = ra < kSilentRms, silentB = rb < kSilentRms;
        // Frames silent in both are not counted as differing, yet they stay in the denominator
        // `n`.
        if (silentA && silentB) continue;
        if (silentA != silentB) {
            ++differing;
            continue;
        }
        const double za = zeroCrossings(fa), zb = zeroCrossings(fb);
        // Both RMS values are at least kSilentRms here, so the ratio never divides by zero; 3 dB
        // is an amplitude ratio of about 1.41.
        const bool louder = std::fabs(20 * std::log10(ra / rb)) > 3;
        // For example, 100 crossings against 85 differ by 15, under the 20 allowed, so the frame
        // is not brighter.
        const bool brighter = std::fabs(za - zb) > 0.2 * std::max(za, zb);
        if (louder || brighter) ++differing;
    }
    return static_cast<double>(differing) / static_cast<double>(n);
}

int peakOf(Samples s) {
    int peak = 0;
    for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

std::size_t soundingSamples(Samples s) {
    constexpr int kAudible = 328;  // 1 % of full scale
    // Scans from the end and returns the index just past the last sample louder than 328, or 0
    // when no sample is.
    for (std::size_t i = s.size(); i > 0; --i)
        if (std::abs(static_cast<int>(s[i - 1])) > kAudible) return i;
    return 0;
}

std::vector<double> loudnessEnvelope(Samples s) { return windows(s, 220, [](Samples w) { return rms(w); }); }

std::vector<double> pitchTrack(Samples s) {
    return windows(s, 441, [](Samples w) {
        // For example, a 441-sample window with 40 crossings holds 20 cycles in 0.02 s, which
        // gives 1000 Hz.
        return rms(w) < kSilentRms ? 0.0 : zeroCrossings(w) / 2.0 / (static_cast<double>(w.size()) / kRate);
    });
}

double dipsPerSecond(const std::vector<double>& track, double windowsPerSecond) {
    if (track.empty()) return 0;
    const auto [lo, hi] = std::minmax_element(track.begin(), track.end());
    // Hysteresis between 30 % and 70 % of the range: with lo 0 and hi 1000, a dip is a fall below
    // 300 after a rise above 700.
    const double low = *lo + 0.3 * (*hi - *lo), high = *lo + 0.7 * (*hi - *lo);
    int dips = 0;
    // A track that starts below `high` must rise once before its first dip counts.
    bool up = track.front() > high;
    for (double v : track) {
        if (up && v < low) ++dips, up = false;
        else if (!up && v > high) up = true;
    }
    // For example, 3 dips over 640 windows at 100 a second (6.4 s) give about 0.47 dips a second.
    return dips * windowsPerSecond / static_cast<double>(track.size());
}

std::vector<double> onsetsMs(Samples s) {
    constexpr std::size_t kQuiet = 110;  // 5 ms
    std::vector<double> onsets;
    // Starting at kQuiet makes a non-zero first sample an onset at 0 ms.
    std::size_t silentRun = kQuiet;  // the start counts as after silence
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only exact zeros count as silence, because the render's silence is 0.
        if (s[i] == 0) {
            ++silentRun;
            continue;
        }
        if (silentRun >= kQuiet) onsets.push_back(static_cast<double>(i) * 1000 / kRate);
        silentRun = 0;
    }
    return onsets;
}

double inkHeightInStep(const QImage& board, int step, Colour colour) {
    const QRgb wanted = qRgb(redOf(colour), greenOf(colour), blueOf(colour));
    const double ratio = board.devicePixelRatio();
    double sum = 0;
    int count = 0;
    for (int x = 0; x < board.width(); ++x) {
        // A pixel's logical position in twips, as the pointer reports it.
        if (ColumnValue(static_cast<float>(std::floor(x / ratio) * 15)) != step) continue;
        for (int y = 0; y < board.height(); ++y)
            if ((board.pixel(x, y) | 0xFF000000u) == wanted) sum += y / ratio, ++count;
    }
    // -1 tells callers that no pixel of the colour lies in the step's columns.
    return count == 0 ? -1 : sum / count;
}

int inkPixels(const QImage& board) {
    int n = 0;
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            if ((board.pixel(x, y) & 0xFFFFFF) != 0) ++n;
    return n;
}

}  // namespace ks::test
