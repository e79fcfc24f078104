#pragma once

namespace ks {

// Seconds since the program started, on a monotonic clock, in single precision.
// Counting from the start (not from boot) keeps sub-millisecond resolution for
// the first few hours of a run.
float ClockSeconds();

}  // namespace ks
