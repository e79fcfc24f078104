#include "sound/Clock.h"

#include <chrono>

namespace ks {
namespace {
const auto kProgramStart = std::chrono::steady_clock::now();
}

float ClockSeconds() {
    const auto elapsed = std::chrono::steady_clock::now() - kProgramStart;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return static_cast<float>(seconds);
}

}  // namespace ks
