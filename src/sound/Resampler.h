#pragma once
#include <cstdint>
#include <memory>

namespace ks {

// Converts a mono stream from one rate to another, chunk by chunk, through a resampling
// library. Everything it needs is made when it is built, for chunks of at most `maxChunk`
// input frames, so that process() never allocates and can run inside an audio callback.
// Its delay is fixed and known: an input frame i comes out at output frame
// i * ratio() + delayFrames(), measured with an impulse when it is built.
class Resampler {
public:
    // libsamplerate's fastest sinc converter, and libsoxr at three of its qualities.
    enum class Library { Samplerate, SoxrQuick, SoxrLow, SoxrMedium };
    static constexpr Library kLibraries[] = {Library::Samplerate, Library::SoxrQuick, Library::SoxrLow, Library::SoxrMedium};
    static const char* name(Library library);
    // The converter the program plays through. On the engine's tones, 22050 to 48000 Hz, in
    // chunks of 32 (bench/resampler_bench.cpp): libsoxr LQ costs 10 ns an output frame against
    // libsamplerate's 110, at the same delay (45 against 43 frames) and a smaller error in the
    // pass band (-97 against -72 dB); both roll the top harmonics off alike (9.5 kHz: -3 dB).
    // QQ is cubic (-17 dB), MQ has 557 frames of delay.
    static constexpr Library kChosen = Library::SoxrLow;

    Resampler(double inRate, double outRate, int maxChunk, Library library = kChosen);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // False when the library refused the rates; process() then writes nothing.
    bool ok() const { return ok_; }
    double ratio() const { return ratio_; }
    int maxChunk() const { return maxChunk_; }
    // The most output frames one call writes, for an output buffer.
    int maxOutput() const { return maxOutput_; }
    double delayFrames() const { return delay_; }

    // Converts `frames` (at most maxChunk()) input frames; writes what the converter has ready
    // to `out`, at most maxOutput() frames, and returns how many.
    int process(const float* in, int frames, float* out);

    struct Converter;  // one library's state

private:
    int feed(const float* in, int frames, float* out);
    int feedConverter(Converter& c, const float* in, int frames, float* out) const;
    double measureDelay(double inRate, double outRate, Library library) const;

    std::unique_ptr<Converter> converter_;
    double ratio_ = 1;
    int maxChunk_ = 0;
    int maxOutput_ = 0;
    double delay_ = 0;
    bool ok_ = false;
};

}  // namespace ks
