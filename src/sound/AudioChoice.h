#pragma once
#include <optional>
#include <string_view>

namespace ks {

// Where the sound goes: JACK when a server runs (automatic), JACK (waiting for a server on the
// desktop's sound server), or the desktop's sound server through SDL.
enum class AudioChoice { Automatic, Jack, Sdl };

// As the command line and the settings file name them: "auto", "jack", "sdl".
inline const char* audioChoiceName(AudioChoice c) {
    switch (c) {
        case AudioChoice::Jack: return "jack";
        case AudioChoice::Sdl: return "sdl";
        case AudioChoice::Automatic: break;
    }
    return "auto";
}

inline std::optional<AudioChoice> audioChoiceNamed(std::string_view name) {
    for (AudioChoice c : {AudioChoice::Automatic, AudioChoice::Jack, AudioChoice::Sdl})
        if (name == audioChoiceName(c)) return c;
    return std::nullopt;
}

}  // namespace ks
