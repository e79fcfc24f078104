#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "core/document/PanelValues.h"
#include "engine/EngineEvent.h"
#include "panel/PanelParameters.h"

namespace ks::lv2 {

// The instrument's identity: a URN of the project's own, so it names no domain.
inline constexpr const char* kPluginUri = "urn:kreidon:synth3";
inline constexpr const char* kPatternFileUri = "urn:kreidon:synth3#patternFile";  // a patch:Path property
inline constexpr const char* kDocumentUri = "urn:kreidon:synth3#document";        // the state's one key

// The ports, by index: the plugin's Turtle is written from this list and the table below.
enum Port : std::uint32_t {
    kControlIn = 0,     // atom sequence: MIDI, time:Position, patch messages
    kNotifyOut = 1,     // atom sequence: patch:Set answers, for the instrument's window
    kOutLeft = 2,       // the same signal on both
    kOutRight = 3,
    kLatencyOut = 4,    // the resampler's delay, in the host's frames
    kFollowHostTempo = 5,
    kFollowMidiClock = 6,
    kFirstSlider = 7,   // the panel's single sliders, one port each (kSliderPorts)
};

// A panel slider played from a control port: its entry of the parameter table (range, names),
// its start-up value, the engine's slider and the document's field.
struct SliderPort {
    const PanelParameter* parameter;
    int PanelValues::*field;
    SliderId engineSlider;
    std::string_view unit;  // an LV2 unit's name (units:ms) or empty
};

// Every single slider that changes the sound; the draw column is the window's alone.
inline constexpr std::array<SliderPort, 3> kSliderPorts = {{
    {&parameters::length, &PanelValues::Slider6, SliderId::Slider6, ""},
    {&parameters::secondToneOffset, &PanelValues::Slider9, SliderId::Slider9, ""},
    {&parameters::tempo, &PanelValues::sltempo, SliderId::sltempo, "ms"},
}};

inline constexpr std::uint32_t kPortCount = kFirstSlider + static_cast<std::uint32_t>(kSliderPorts.size());

// The two toggles' defaults: the host's tempo is followed, MIDI clock is not (as in the app).
inline constexpr bool kFollowHostTempoDefault = true;
inline constexpr bool kFollowMidiClockDefault = false;

// The value a slider port starts at: the program's start-up value.
inline int startValue(const SliderPort& port) { return PanelValues{}.*port.field; }

}  // namespace ks::lv2
