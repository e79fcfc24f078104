#pragma once
#include <cstdint>
#include <memory>

#include "document/PanelValues.h"
#include "engine/SoundEngine.h"

namespace ks {

// How much of a pattern to render: whole passes through it (its length and tempo in force),
// or a number of seconds when that is above 0.
struct RenderLength {
    int passes = 4;
    double seconds = 0;
    static constexpr double kMaxSeconds = 3600;
};

// A pattern rendered offline by an engine of its own, on the sample clock: the live engine's
// ticks, decay, steps and mixing, from the program's start-up state, with the clock running
// from step 0 at the first sample. The modulations' clock reads the render's own time, so two
// renders of the same values give the same samples.
class PatternRender {
public:
    explicit PatternRender(const PanelValues& values);

    // Frames in the given length: a pass is the pattern's length times its tempo.
    std::int64_t framesFor(const RenderLength& length) const;
    // The next frames into `out`.
    void render(std::int16_t* out, int frames) { engine_.render(out, frames); }

private:
    SoundEngine engine_;
    int lengthSteps_ = 32;
    int tempoMs_ = 200;
};

}  // namespace ks
