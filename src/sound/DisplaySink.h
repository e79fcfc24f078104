#pragma once
#include <cstdint>

namespace ks {

// The four display boxes the waveform tick draws into.
enum class DisplayBox { WPB1, o1VU, Picture1, Picture2 };

class DisplaySink {
public:
    virtual ~DisplaySink() = default;
    virtual void clear(DisplayBox box) = 0;
    virtual void PlotScopePoint(int position, float sample, DisplayBox box) = 0;
    virtual void DrawMeter(std::int16_t value, DisplayBox box) = 0;
};

}  // namespace ks
