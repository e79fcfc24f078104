/*
 * Reads the test recordings and measures them: readRawS16 and readWav turn a file into 16-bit
 * samples, and each measure works on a span of those samples. toneAmplitude runs Goertzel's
 * recurrence at one frequency. peakFrequency sweeps it across a range, and dominantHarmonic tries
 * it at each whole harmonic of a 360-sample cycle. harmonicRuns cuts a recording into such cycles,
 * labels each with dominantHarmonic and merges neighbouring equal labels. No state is kept between
 * calls.
 */
#include "SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

namespace ks::test {
namespace {

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies through memcpy so that any byte offset in the buffer can be read, aligned or not.
std::uint32_t le32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t le16(const char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// At 22050 Hz, harmonic k of a 360-sample window lies at k × 61.25 Hz, so window k = 24 tops out
// at 1470 Hz.
constexpr int kCycle = 360;
constexpr int kMaxHarmonic = 24;

}  // namespace

std::vector<std::int16_t> readRawS16(const std::string& path) {
    const auto bytes = readAll(path);
    // An odd trailing byte is dropped: a 5-byte file gives 2 samples.
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

WavFile readWav(const std::string& path) {
    WavFile w;
    const auto b = readAll(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return w;
    std::size_t pos = 12;
    bool haveFormat = false;
    // Chunks are walked by their declared sizes until "data" is met; the last "fmt " seen before
    // it decides the layout.
    while (pos + 8 <= b.size()) {
        const char* id = b.data() + pos;
        std::size_t size = le32(id + 4);
        const std::size_t body = pos + 8;
        // Channels sit at offset 2, the rate at 4 and the bits per sample at 14 of the format
        // body.
        if (std::memcmp(id, "fmt ", 4) == 0 && body + 16 <= b.size()) {
            w.channels = le16(b.data() + body + 2);
            w.rate = static_cast<int>(le32(b.data() + body + 4));
            w.bits = le16(b.data() + body + 14);
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat || w.bits != 16 || w.channels < 1) return w;
            if (size == 0 || size == 0xFFFFFFFFu || body + size > b.size()) size = b.size() - body;
            // Frames are interleaved, so 8000 bytes of stereo give 2000 frames, and only each
            // frame's first sample is kept.
            const std::size_t frames = size / (2 * w.channels);
            w.samples.resize(frames);
            for (std::size_t f = 0; f < frames; ++f)
                w.samples[f] = static_cast<std::int16_t>(le16(b.data() + body + f * 2 * w.channels));
            w.ok = true;
            return w;
        }
        // Odd-sized chunks carry one pad byte: a chunk of size 3 is followed by the next at body +
        // 4.
        pos = body + size + (size & 1);
    }
    return w;
}

double toneAmplitude(Samples s, double frequency, double rate) {
    if (s.empty()) return 0;
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (const auto v : s) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    // Scaling by 2/N makes a full-scale sine of amplitude A read about A, whatever the window
    // length.
    return 2 * std::sqrt(re * re + im * im) / static_cast<double>(s.size());
}

double peakFrequency(Samples s, double rate, double low, double high) {
    double best = low, bestAmp = -1;
    // A coarse 1 Hz sweep first; a peak that falls between whole hertz is caught by the finer pass
    // below.
    for (double f = low; f <= high; f += 1.0) {
        const double a = toneAmplitude(s, f, rate);
        if (a > bestAmp) bestAmp = a, best = f;
    }
    const double centre = best;
    // Within ±1 Hz of the coarse best, in quarter steps; bestAmp carries over, so only a strictly
    // louder point moves the answer.
    for (double f = centre - 1.0; f <= centre + 1.0; f += 0.25) {
        const double a = toneAmplitude(s, f, rate);
        if (a > bestAmp) bestAmp = a, best = f;
    }
    return best;
}

double zeroCrossingPeriod(Samples s) {
    std::size_t first = 0, last = 0, count = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (count == 0) first = i;
            last = i;
            ++count;
        }
    }
    if (count < 2) return 0;
    // Rising crossings at 10, 110 and 210 give (210 − 10) / 2 = 100 samples.
    return static_cast<double>(last - first) / static_cast<double>(count - 1);
}

std::size_t longestRunOfIdentical(Samples s) {
    if (s.empty()) return 0;
    std::size_t best = 1, run = 1;
    for (std::size_t i = 1; i < s.size(); ++i) {
        run = s[i] == s[i - 1] ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

int maxPeriodicDeviation(Samples s, std::size_t period) {
    int worst = 0;
    // With period ≥ s.size() the loop never runs and 0 is returned.
    for (std::size_t i = 0; i + period < s.size(); ++i) worst = std::max(worst, std::abs(s[i] - s[i + period]));
    return worst;
}

std::size_t firstAbove(Samples s, int threshold) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(static_cast<int>(s[i])) > threshold) return i;
    return s.size();
}

double rms(Samples s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (const auto v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

int dominantHarmonic(Samples cycle) {
    // Below about a tenth of the loudest a step can be, the window counts as silence.
    constexpr double kSilence = 2000;
    // Windows quieter than an RMS of 1000 are silence without trying any harmonic.
    if (rms(cycle) < kSilence / 2) return 0;
    int best = 0;
    double bestAmp = 0;
    for (int k = 1; k <= kMaxHarmonic; ++k) {
        const double a = toneAmplitude(cycle, k * 22050.0 / kCycle, 22050.0);
        if (a > bestAmp) bestAmp = a, best = k;
    }
    return bestAmp < kSilence ? 0 : best;
}

std::vector<HarmonicRun> harmonicRuns(Samples s, int minWindows) {
    std::vector<HarmonicRun> raw;
    // A trailing part shorter than 360 samples is not analysed.
    for (std::size_t at = 0; at + kCycle <= s.size(); at += kCycle) {
        const int k = dominantHarmonic(s.subspan(at, kCycle));
        if (!raw.empty() && raw.back().harmonic == k)
            ++raw.back().windows;
        else
            raw.push_back({k, 1});
    }
    std::vector<HarmonicRun> runs;
    for (const auto& r : raw) {
        // Short runs are dropped before merging, so raw (2×15)(0×1)(2×14) with minWindows 4
        // becomes one run (2×29).
        if (r.windows < minWindows) continue;
        if (!runs.empty() && runs.back().harmonic == r.harmonic)
            runs.back().windows += r.windows;
        else
            runs.push_back(r);
    }
    return runs;
}

}  // namespace ks::test
