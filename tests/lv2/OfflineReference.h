#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/document/PanelValues.h"
#include "engine/SoundEngine.h"
#include "sound/OfflineDevice.h"
#include "sound/ResampledStream.h"
#include "sound/Resampler.h"

namespace ks::test {

// The offline engine the instrument is judged against: the program's engine without a device,
// at the start-up voice (level 100) with a document's values, stopped, taking each event at a
// sample of its own timeline.
class OfflineReference {
public:
    explicit OfflineReference(const PanelValues& values = ks::startUpValues())
        : engine_(std::make_unique<OfflineDevice>()) {
        engine_.InitAudio(0);
        engine_.startPlayback();
        Colour pen = colours::white;
        applyValues(values, engine_.offlinePanel(), pen);
        engine_.offlineVoice() = VoiceState{};
        engine_.offlineVoice().level = 100;
    }

    // Events must come in the order of their samples (a lane is taken in order).
    void at(double sample, EngineEvent e) {
        e.clock = EventClock::Timeline;
        e.timeNs = SoundEngine::timelineNs(sample);
        engine_.postExternal(0, e);
    }
    void at(double sample, EngineEventKind kind, int value = 0) { at(sample, EngineEvent::of(kind, value)); }

    // The next `frames` samples at 22050 Hz.
    std::vector<std::int16_t> render(std::int64_t frames) {
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
        for (std::size_t done = 0; done < out.size();) {
            const int n = static_cast<int>(std::min<std::size_t>(out.size() - done, 1000));
            engine_.render(out.data() + done, n);
            done += static_cast<std::size_t>(n);
        }
        return out;
    }

    // The first `frames` output frames at `rate` of the whole sound from the first sample:
    // through the converter the JACK output plays through, fed its chunks as it feeds them.
    std::vector<float> resampled(double rate, std::size_t frames) {
        Resampler converter(ResampledStream::kInRate, rate, ResampledStream::kChunk);
        std::vector<float> out, chunk(ResampledStream::kChunk), made(static_cast<std::size_t>(converter.maxOutput()));
        std::int16_t rendered[ResampledStream::kChunk];
        while (out.size() < frames) {
            engine_.render(rendered, ResampledStream::kChunk);
            for (int i = 0; i < ResampledStream::kChunk; ++i) chunk[static_cast<std::size_t>(i)] = rendered[i] / 32768.0f;
            const int n = converter.process(chunk.data(), ResampledStream::kChunk, made.data());
            out.insert(out.end(), made.begin(), made.begin() + n);
        }
        out.resize(frames);
        return out;
    }
    SoundEngine& engine() { return engine_; }
    double converterDelay(double rate) const {
        return Resampler(ResampledStream::kInRate, rate, ResampledStream::kChunk).delayFrames();
    }

private:
    SoundEngine engine_;
};

}  // namespace ks::test
