#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ks::test {

using Samples = std::span<const std::int16_t>;

// Signed 16-bit little-endian mono samples, as SDL's disk driver writes them.
std::vector<std::int16_t> readRawS16(const std::string& path);

// A PCM WAV file of 16-bit samples. A header whose data size was never filled in
// (a recorder stopped before it closed the file) counts as "the rest of the file".
struct WavFile {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;  // first channel only
};
WavFile readWav(const std::string& path);

// Amplitude of the component at `frequency` (Goertzel): a sine of amplitude A gives about A.
double toneAmplitude(Samples s, double frequency, double rate);

// The frequency in [low, high] with the largest amplitude, to a quarter of a hertz.
double peakFrequency(Samples s, double rate, double low, double high);

// Mean distance in samples between rising zero crossings; 0 when there are fewer than two.
double zeroCrossingPeriod(Samples s);

// Length of the longest run of equal neighbouring samples.
std::size_t longestRunOfIdentical(Samples s);

// Largest |s[i] - s[i + period]| over the span.
int maxPeriodicDeviation(Samples s, std::size_t period);

// Index of the first sample whose magnitude exceeds `threshold`; s.size() if none.
std::size_t firstAbove(Samples s, int threshold);

double rms(Samples s);

// The whole-harmonic content of a one-cycle window (360 samples): the k in 1..24 whose
// DFT bin is strongest, or 0 when the window is (nearly) silent.
int dominantHarmonic(Samples cycle);

// Splits a recording into consecutive 360-sample windows and collapses equal
// neighbours into runs: (harmonic, windows). Runs shorter than `minWindows` are dropped
// (they straddle a change).
struct HarmonicRun {
    int harmonic;
    int windows;
};
std::vector<HarmonicRun> harmonicRuns(Samples s, int minWindows);

}  // namespace ks::test
