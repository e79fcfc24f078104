#pragma once
#include <cstdint>

namespace ks {

// Receives every block the engine renders, exactly as the device is given it, on the
// rendering thread: it must not block, lock or allocate.
class BlockTap {
public:
    virtual ~BlockTap() = default;
    virtual void push(const std::int16_t* samples, int frames) = 0;
};

}  // namespace ks
