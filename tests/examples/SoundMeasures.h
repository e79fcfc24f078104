#pragma once
#include <QImage>
#include <cstdint>
#include <vector>

#include "SignalAnalysis.h"
#include "panel/Colour.h"

namespace ks::test {

// Properties of a rendered sound (22050 Hz, 16-bit mono, silence at 0) that a listener hears,
// and of a board's picture that a viewer sees.

// The share of 1024-sample frames in which two sounds differ audibly: one sounds and the other
// is silent, their loudness differs by more than 3 dB, or their zero-crossing rates (their
// brightness or pitch) by more than a fifth. Over the shorter of the two.
double differingShare(Samples a, Samples b);
// Examples differ in at least this share of their frames; a pattern with one note changed
// differs in a few hundredths.
inline constexpr double kDifferentSoundShare = 0.25;

int peakOf(Samples s);  // the largest magnitude
// Samples from the start up to the last one louder than 1 % of full scale: how long a note rings.
std::size_t soundingSamples(Samples s);
// RMS in windows of 10 ms.
std::vector<double> loudnessEnvelope(Samples s);
// Pitch in Hz from the zero crossings, in windows of 20 ms (0 where silent).
std::vector<double> pitchTrack(Samples s);
// How often a track of `windowsPerSecond` values dips: falls below 30 % of its range after
// rising above 70 %, per second.
double dipsPerSecond(const std::vector<double>& track, double windowsPerSecond = 100);
// The times (ms) at which sound starts after at least 5 ms of silence, the very start included.
std::vector<double> onsetsMs(Samples s);

// The mean height (pixels from the top) of the pixels of `colour` in the board columns the
// mapping gives step `step`; -1 when there are none.
double inkHeightInStep(const QImage& board, int step, Colour colour);
// The pixels that are not the board's black.
int inkPixels(const QImage& board);

}  // namespace ks::test
