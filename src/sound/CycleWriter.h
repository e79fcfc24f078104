#pragma once
#include <cstddef>
#include <cstdint>

namespace ks {

// Where the waveform tick sends each finished cycle.
class CycleWriter {
public:
    virtual ~CycleWriter() = default;
    // Copies elements 0..359 of data into buffer `index` (0 or 1). False: nothing written.
    virtual bool WriteCycle(int index, const std::uint8_t* data, std::size_t size) = 0;
};

}  // namespace ks
