#include "sound/ResampledStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ks {

ResampledStream::ResampledStream(double outRate, int maxPeriod, Resampler::Library library)
    : outRate_(outRate),
      maxPeriod_(std::max(1, maxPeriod)),
      resampler_(kInRate, outRate, kChunk, library),
      rendered_(kChunk),
      chunk_(kChunk),
      converted_(static_cast<std::size_t>(resampler_.maxOutput())),
      ready_(static_cast<std::size_t>(maxPeriod_ + 2 * resampler_.maxOutput())) {
    if (ok()) lead_ = measureLead(outRate, library);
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

// The most the stream can have rendered ahead at a period's start. A pull ends right after the
// chunk that gave its period's last frame, so what then waits is less than that chunk's output;
// and the converter's output for each chunk does not depend on the periods. Feeding a converter
// made as this one was (warmed up alike) the chunks alone, the most after chunk c is its frames
// rendered less all but one of its frames converted: exact for periods of every size and
// order, where periods drawn at random could miss the worst. Two seconds cover every phase of
// the converter's blocks. A frame more for the rounding of events.
double ResampledStream::measureLead(double outRate, Resampler::Library library) const {
    Resampler probe(kInRate, outRate, kChunk, library);
    if (!probe.ok()) return 0;
    std::vector<float> zeros(kChunk), out(static_cast<std::size_t>(probe.maxOutput()));
    const double ratio = probe.ratio();
    std::int64_t in = 0, converted = 0;
    double most = 0;
    const auto chunks = static_cast<int>(std::ceil(2 * kInRate / kChunk));
    for (int c = 0; c < chunks; ++c) {
        const int n = probe.process(zeros.data(), kChunk, out.data());
        in += kChunk;
        converted += n;
        if (n > 0) most = std::max(most, static_cast<double>(in) - static_cast<double>(converted - n + 1) / ratio);
    }
    return std::ceil(most) + 1;
}

}  // namespace ks
