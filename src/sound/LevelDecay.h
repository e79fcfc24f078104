#pragma once
#include <cstdint>

#include "panel/VoiceState.h"

namespace ks {

// One decay tick: level falls by damount and stops at 0.
inline void DecayTick(VoiceState& v) {
    if (v.level < v.damount) v.level = v.damount;
    v.level = static_cast<std::int16_t>(v.level - v.damount);
}

}  // namespace ks
