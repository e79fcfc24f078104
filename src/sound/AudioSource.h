#pragma once
#include <cstdint>

namespace ks {

// What an audio device plays: it asks for the next frames of signed 16-bit mono at 22050 Hz,
// from its own thread. Never blocks, never allocates.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void render(std::int16_t* out, int frames) = 0;

    // A device that renders a period in several calls, ahead of the frames it plays (through a
    // resampler), times the source itself, from the rendering thread, at each period's start:
    // `sample` is the first frame it wants rendered for this period's sound and
    // `latencyFrames` how long after they happen the window's events are heard. Once it stops
    // (pacedByDevice(false)), each render() call counts as a period of its own again.
    virtual void pacedByDevice(bool /*on*/) {}
    virtual void periodStarts(std::int64_t /*nowNs*/, std::int64_t /*sample*/, int /*latencyFrames*/) {}
};

}  // namespace ks
