#pragma once
#include <optional>

namespace ks {

// What a host's transport says at one frame of its audio (an LV2 plugin host's time:Position,
// JACK's transport): each field only when the host gave it.
struct HostPosition {
    std::optional<double> speed;           // 0: stopped; 1: rolling at normal speed
    std::optional<double> beat;            // beats from the start of the song
    std::optional<double> bar;             // whole bars from the start, 0 the first
    std::optional<double> barBeat;         // beats into the bar
    std::optional<double> beatsPerBar;
    std::optional<double> beatUnit;        // the note a beat is: 4 a quarter note, 8 an eighth
    std::optional<double> beatsPerMinute;
};

}  // namespace ks
