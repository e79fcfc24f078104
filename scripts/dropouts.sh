#!/usr/bin/env bash
# Dropouts of the program's stream against a plain stream played beside it at the same
# latency, through a private PulseAudio server (started here): ten minutes (or $1 seconds)
# of a playing pattern, then as long of a held note, each recorded side by side. Prints
# the two counts and the longest gaps of each run, e.g.
# "FIGURE dropouts of 2 ms or more in 600 s at 20 ms latency, a playing pattern: 19 (longest 78.0 ms, ...); a plain
# stream beside it: 21 (...)". Exits non-zero when the program did worse than the tolerance allows.
#   scripts/dropouts.sh [seconds]      BUILD_DIR=... picks the build
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
SECONDS_TO_RUN="${1:-600}"
cmake --build "$BUILD" --target serial_tests >/dev/null
source "$ROOT/scripts/lib/pulse.sh"
ks_pulse_start
trap ks_pulse_stop EXIT
QT_QPA_PLATFORM=offscreen KS_DROPOUT_SECONDS="$SECONDS_TO_RUN" \
  "$BUILD/tests/serial_tests" --gtest_filter='Playing/SideBySide.*' | grep -E '^FIGURE|Failure|FAILED|Expected|Which is|dropouts'
