/*
 * Builds a pattern's offline render around a SoundEngine that drives an OfflineDevice instead of a
 * sound card. The constructor starts the engine, applies the pattern's values to its panel and
 * resets the voice. It keeps the pattern's step count and tempo so that framesFor can turn whole
 * passes into frames.
 */
#include "render/PatternRender.h"

#include <cmath>

#include "sound/OfflineDevice.h"

namespace ks {

PatternRender::PatternRender(const PanelValues& values) : engine_(std::make_unique<OfflineDevice>()) {
    engine_.InitAudio(0);
    engine_.startPlayback();
    // The start-up state (amplitudes and speeds 0, level 100), then the pattern's values.
    ControlPanel& panel = engine_.offlinePanel();
    Colour pen = colours::white;
    applyValues(values, panel, pen);
    VoiceState& voice = engine_.offlineVoice();
    voice = VoiceState{};
    voice.level = 100;
    // Read after applyValues, so these are the pattern's own length and tempo rather than the
    // defaults.
    lengthSteps_ = panel.Slider6.value();
    tempoMs_ = panel.sltempo.value();
    engine_.startPlayingAtOnce();
}

std::int64_t PatternRender::framesFor(const RenderLength& length) const {
    if (length.seconds > 0) return static_cast<std::int64_t>(std::llround(length.seconds * SoundEngine::kRate));
    // Computed in 64 bits, since passes × steps × ms can pass the int range; 4 passes of 32 steps
    // at 200 ms give 25600 ms.
    const std::int64_t ms = static_cast<std::int64_t>(length.passes) * lengthSteps_ * tempoMs_;
    return SoundEngine::boundarySample(ms);
}

}  // namespace ks
