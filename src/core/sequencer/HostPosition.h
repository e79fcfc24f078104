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

    // A transport that counts bars, beats and ticks from 1 (JACK's BBT): the same position,
    // as LV2 hosts give it (jalv's conversion of JACK's). Without a valid BBT only rolling or
    // stopped is known.
    struct BarBeatTick {
        bool valid = false;
        int bar = 1, beat = 1, tick = 0;
        double ticksPerBeat = 1920, beatsPerBar = 4, beatType = 4, beatsPerMinute = 120;
    };
    static HostPosition of(bool rolling, const BarBeatTick& bbt) {
        HostPosition p;
        p.speed = rolling ? 1.0 : 0.0;
        if (!bbt.valid || !(bbt.ticksPerBeat > 0)) return p;
        p.bar = bbt.bar - 1;
        p.barBeat = bbt.beat - 1 + bbt.tick / bbt.ticksPerBeat;
        p.beatsPerBar = bbt.beatsPerBar;
        p.beatUnit = bbt.beatType;
        p.beatsPerMinute = bbt.beatsPerMinute;
        return p;
    }
};

}  // namespace ks
