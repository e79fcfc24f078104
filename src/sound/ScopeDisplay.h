#pragma once
#include <array>
#include <cstdint>

#include "panel/Colour.h"
#include "sound/DisplaySink.h"
#include "sound/Waveshapes.h"

namespace ks {

// Colour of a meter line by band: up to 75 green, 76..95 yellow, 96 and up red.
Colour meterColour(int value);

// What the scopes and meters show: each box keeps exactly what the last tick drew
// into it since clearing it. Widgets paint from here at display rate.
class ScopeDisplay : public DisplaySink {
public:
    struct Scope {
        std::array<float, kCyclePositions> y{};  // sample + 125, in the box's y units
        int points = 0;                          // plotted since the last clear
    };
    struct Meter {
        bool drawn = false;
        std::int16_t value = 0;
        Colour colour = colours::green;
    };

    void clear(DisplayBox box) override;
    void PlotScopePoint(int position, float sample, DisplayBox box) override;
    void DrawMeter(std::int16_t value, DisplayBox box) override;

    const Scope& scope(DisplayBox box) const { return box == DisplayBox::WPB1 ? scope1_ : scope2_; }
    const Meter& meter(DisplayBox box) const { return box == DisplayBox::o1VU ? meter1_ : meter2_; }
    // Grows with every tick; lets a view skip repaints when nothing was drawn.
    std::uint64_t generation() const { return generation_; }

private:
    Scope scope1_, scope2_;
    Meter meter1_, meter2_;
    std::uint64_t generation_ = 0;
};

}  // namespace ks
