#pragma once
#include <cstdint>

namespace ks {

// What an audio device plays: it asks for the next frames of signed 16-bit mono at 22050 Hz,
// from its own thread. Never blocks, never allocates.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void render(std::int16_t* out, int frames) = 0;
};

}  // namespace ks
