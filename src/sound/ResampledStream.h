#pragma once
#include <cstdint>
#include <vector>

#include "sound/AudioSource.h"
#include "sound/Resampler.h"

namespace ks {

// The engine's 22050 Hz signal at an output's rate, pulled a period at a time from inside an
// audio callback: the source renders kChunk frames at a time, as many as the converter needs,
// and what the converter gives beyond the period waits for the next one. Everything is made
// when it is built; pull() never allocates, locks or calls the system.
//
// Its timing is fixed. The source renders at most lead() frames ahead of the output frames
// pulled so far (over the rate's ratio), so a sample the source renders for output frame J
// is never already rendered when J's period starts, and it is heard delayFrames() later.
class ResampledStream {
public:
    static constexpr int kChunk = 32;  // the source's frames at a time: 1.45 ms
    static constexpr double kInRate = 22050;

    ResampledStream(double outRate, int maxPeriod, Resampler::Library library = Resampler::kChosen);

    bool ok() const { return resampler_.ok(); }
    int maxPeriod() const { return maxPeriod_; }
    double outRate() const { return outRate_; }
    const Resampler& resampler() const { return resampler_; }

    // Writes `frames` output frames (nothing when more than maxPeriod()).
    void pull(AudioSource& source, float* out, int frames);

    std::int64_t framesOut() const { return framesOut_; }
    std::int64_t framesIn() const { return framesIn_; }
    // Source frames rendered at most ahead of framesOut() / ratio, at a period's start.
    double lead() const { return lead_; }
    // The source frame to render so that it is heard at output frame `frame` + delayFrames().
    double sourceFrameFor(std::int64_t frame) const { return static_cast<double>(frame) / resampler_.ratio() + lead_; }
    // From an output frame to the sound of the source frame sourceFrameFor() gives for it:
    // the converter's delay and the lead, in output frames.
    double delayFrames() const { return resampler_.delayFrames() + lead_ * resampler_.ratio(); }

private:
    double measureLead(double outRate, Resampler::Library library) const;

    double outRate_;
    int maxPeriod_;
    Resampler resampler_;
    std::vector<std::int16_t> rendered_;
    std::vector<float> chunk_, converted_;
    std::vector<float> ready_;  // converted frames not yet pulled, from readyAt_
    int readyAt_ = 0, readyEnd_ = 0;
    std::int64_t framesOut_ = 0, framesIn_ = 0;
    double lead_ = 0;
};

}  // namespace ks
