#include "sound/Resampler.h"

#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ks {

struct Resampler::Converter {
    Library library;
    SRC_STATE* src = nullptr;
    soxr_t soxr = nullptr;
    ~Converter() {
        if (src) src_delete(src);
        if (soxr) soxr_delete(soxr);
    }
};

namespace {

std::unique_ptr<Resampler::Converter> makeConverter(double inRate, double outRate, Resampler::Library library) {
    auto c = std::make_unique<Resampler::Converter>();
    c->library = library;
    if (library == Resampler::Library::Samplerate) {
        int error = 0;
        c->src = src_new(SRC_SINC_FASTEST, 1, &error);
        if (!c->src) return nullptr;
    } else {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const unsigned long recipe = library == Resampler::Library::SoxrQuick ? SOXR_QQ
                                     : library == Resampler::Library::SoxrLow ? SOXR_LQ
                                                                               : SOXR_MQ;
        const soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
        // One thread: it runs inside the audio callback.
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        c->soxr = soxr_create(inRate, outRate, 1, &error, &io, &quality, &runtime);
        if (!c->soxr || error) return nullptr;
    }
    return c;
}

// Warm-up: the converters size their internal buffers as they first need them, and libsoxr's
// queues reach their largest only after many calls (measured: still growing past 8 chunks of 32
// at 44.1 and 48 kHz, and in the audio callback from there). A second of input covers every
// phase of the rates' ratio many times over.
constexpr double kWarmUpSeconds = 1.0;

}  // namespace

const char* Resampler::name(Library library) {
    switch (library) {
        case Library::Samplerate: return "libsamplerate SINC_FASTEST";
        case Library::SoxrQuick: return "libsoxr QQ";
        case Library::SoxrLow: return "libsoxr LQ";
        case Library::SoxrMedium: return "libsoxr MQ";
    }
    return "";
}

Resampler::Resampler(double inRate, double outRate, int maxChunk, Library library)
    : ratio_(outRate / inRate), maxChunk_(std::max(1, maxChunk)) {
    maxOutput_ = static_cast<int>(std::ceil(maxChunk_ * ratio_)) + 64;
    if (inRate <= 0 || outRate <= 0) return;
    converter_ = makeConverter(inRate, outRate, library);
    if (!converter_) return;
    ok_ = true;
    delay_ = measureDelay(inRate, outRate, library);
    // Zeros through this converter's first calls, so that its buffers have their size before
    // an audio callback uses it; what they give is silence, and the delay counts them out.
    std::vector<float> zeros(static_cast<std::size_t>(maxChunk_)), scratch(static_cast<std::size_t>(maxOutput_));
    std::int64_t in = 0, out = 0;
    const auto warmUpChunks = static_cast<int>(std::ceil(kWarmUpSeconds * inRate / maxChunk_));
    for (int i = 0; i < warmUpChunks; ++i) {
        in += maxChunk_;
        out += feed(zeros.data(), maxChunk_, scratch.data());
    }
    // Input frame i of the stream that follows is frame in + i of the converter's.
    delay_ += static_cast<double>(in) * ratio_ - static_cast<double>(out);
}

Resampler::~Resampler() = default;

int Resampler::feed(const float* in, int frames, float* out) { return feedConverter(*converter_, in, frames, out); }

int Resampler::feedConverter(Converter& c, const float* in, int frames, float* out) const {
    if (c.library == Library::Samplerate) {
        SRC_DATA d{};
        d.data_in = in;
        d.input_frames = frames;
        d.data_out = out;
        d.output_frames = maxOutput_;
        d.src_ratio = ratio_;
        if (src_process(c.src, &d) != 0) return 0;
        // libsamplerate keeps what it has not used inside, so every frame counts as used.
        return static_cast<int>(d.output_frames_gen);
    }
    std::size_t done = 0, made = 0;
    if (soxr_process(c.soxr, in, static_cast<std::size_t>(frames), &done, out, static_cast<std::size_t>(maxOutput_), &made))
        return 0;
    return static_cast<int>(made);
}

int Resampler::process(const float* in, int frames, float* out) {
    if (!ok_ || frames <= 0) return 0;
    return feed(in, std::min(frames, maxChunk_), out);
}

// Through converters of their own, fed the way the callback feeds them: an impulse's peak
// gives the delay to the frame, then a slow sine's phase gives it to a small part of a frame
// (a peak lies between two output frames).
double Resampler::measureDelay(double inRate, double outRate, Library library) const {
    constexpr int kStart = 1000;
    constexpr double kProbeHz = 50;  // a period of 20 ms, longer than any converter's delay
    auto run = [&](auto signal, auto take) {
        auto probe = makeConverter(inRate, outRate, library);
        if (!probe) return;
        std::vector<float> chunk(static_cast<std::size_t>(maxChunk_)), out(static_cast<std::size_t>(maxOutput_));
        std::int64_t produced = 0;
        for (std::int64_t in = 0; in < kStart + 2 * static_cast<std::int64_t>(inRate);) {
            for (int i = 0; i < maxChunk_; ++i) chunk[static_cast<std::size_t>(i)] = signal(in + i);
            const int n = feedConverter(*probe, chunk.data(), maxChunk_, out.data());
            for (int i = 0; i < n; ++i) take(produced + i, out[static_cast<std::size_t>(i)]);
            produced += n;
            in += maxChunk_;
        }
    };
    float peak = 0;
    std::int64_t peakAt = 0;
    run([](std::int64_t i) { return i == kStart ? 1.0f : 0.0f; },
        [&](std::int64_t j, float v) {
            if (std::abs(v) > peak) {
                peak = std::abs(v);
                peakAt = j;
            }
        });
    const double coarse = static_cast<double>(peakAt) - kStart * ratio_;
    // y[j] = sin(w (j - delay)) for the output frames j of whole periods after the start.
    const double wIn = 2 * M_PI * kProbeHz / inRate, wOut = 2 * M_PI * kProbeHz / outRate;
    const std::int64_t from = static_cast<std::int64_t>(outRate / 2), periods = static_cast<std::int64_t>(outRate / kProbeHz);
    double i = 0, q = 0;
    run([wIn](std::int64_t n) { return static_cast<float>(0.5 * std::sin(wIn * static_cast<double>(n))); },
        [&](std::int64_t j, float v) {
            if (j < from || j >= from + periods) return;
            i += v * std::sin(wOut * static_cast<double>(j));
            q += v * std::cos(wOut * static_cast<double>(j));
        });
    const double phaseDelay = std::atan2(-q, i) / wOut;  // the delay, modulo a period
    const double period = 2 * M_PI / wOut;
    return phaseDelay + period * std::round((coarse - phaseDelay) / period);
}

}  // namespace ks
