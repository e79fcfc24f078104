/*
 * Mixes the playing loops; each advances its own position one byte per frame and wraps at kBytes.
 */
#include "sound/LoopBuffer.h"

namespace ks {

void LoopMixer::render(std::int16_t* out, int frames) {
    LoopBuffer* active[kLoops];
    for (int k = 0; k < kLoops; ++k) {
        LoopBuffer* l = loop(k);
        // Which loops play is read once per block.
        active[k] = (l && l->playing()) ? l : nullptr;
    }
    for (int f = 0; f < frames; ++f) {
        int sum = 0;
        for (int k = 0; k < kLoops; ++k) {
            if (!active[k]) continue;
            sum += active[k]->at(positions_[k]) - 128;
            if (++positions_[k] == LoopBuffer::kBytes) positions_[k] = 0;
        }
        // 128 is silence; two loops at 255 give 254 * 256 = 65024, clamped to 32767.
        int s = sum * 256;
        if (s > 32767) s = 32767;
        if (s < -32768) s = -32768;
        out[f] = static_cast<std::int16_t>(s);
    }
}

}  // namespace ks
