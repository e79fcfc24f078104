#include "sound/ResampledStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ks {
namespace {

class SilentSource : public AudioSource {
public:
    void render(std::int16_t* out, int frames) override {
        std::memset(out, 0, sizeof(std::int16_t) * static_cast<std::size_t>(frames));
    }
};

}  // namespace

ResampledStream::ResampledStream(double outRate, int maxPeriod, Resampler::Library library, bool measure)
    : outRate_(outRate),
      maxPeriod_(std::max(1, maxPeriod)),
      resampler_(kInRate, outRate, kChunk, library),
      rendered_(kChunk),
      chunk_(kChunk),
      converted_(static_cast<std::size_t>(resampler_.maxOutput())),
      ready_(static_cast<std::size_t>(maxPeriod_ + 2 * resampler_.maxOutput())) {
    if (ok() && measure) lead_ = measureLead(outRate, library);
}

void ResampledStream::pull(AudioSource& source, float* out, int frames) {
    if (frames <= 0) return;
    if (frames > maxPeriod_ || !ok()) {
        std::fill(out, out + std::max(0, frames), 0.0f);
        return;
    }
    while (readyEnd_ - readyAt_ < frames) {
        // Keep the frames waiting at the front, so that a chunk's output always fits behind them.
        if (readyAt_ > 0) {
            std::copy(ready_.begin() + readyAt_, ready_.begin() + readyEnd_, ready_.begin());
            readyEnd_ -= readyAt_;
            readyAt_ = 0;
        }
        source.render(rendered_.data(), kChunk);
        for (int i = 0; i < kChunk; ++i) chunk_[static_cast<std::size_t>(i)] = rendered_[static_cast<std::size_t>(i)] / 32768.0f;
        framesIn_ += kChunk;
        const int n = resampler_.process(chunk_.data(), kChunk, converted_.data());
        std::copy(converted_.begin(), converted_.begin() + n, ready_.begin() + readyEnd_);
        readyEnd_ += n;
    }
    std::copy(ready_.begin() + readyAt_, ready_.begin() + readyAt_ + frames, out);
    readyAt_ += frames;
    framesOut_ += frames;
}

// A stream of its own, pulled in periods of every size up to the largest, from silence: the
// most it rendered ahead at a period's start, and a frame more for the rounding of events.
// (A converter gives its output unevenly, in blocks of its own, so what waits between two
// periods depends on where the periods fall: sizes at random cover where they may fall.)
double ResampledStream::measureLead(double outRate, Resampler::Library library) const {
    ResampledStream probe(outRate, maxPeriod_, library, false);
    SilentSource silence;
    std::vector<float> out(static_cast<std::size_t>(maxPeriod_));
    double most = 0;
    std::uint32_t seed = 12345;
    auto pull = [&](int period) {
        most = std::max(most, static_cast<double>(probe.framesIn_) -
                                  static_cast<double>(probe.framesOut_) / probe.resampler_.ratio());
        probe.pull(silence, out.data(), period);
    };
    for (int period = 16; period <= maxPeriod_; period *= 2)
        for (int i = 0; i < 64; ++i) pull(period);
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        pull(1 + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(std::min(maxPeriod_, 2048))));
    }
    return std::ceil(most) + 1;
}

}  // namespace ks
