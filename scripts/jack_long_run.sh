#!/usr/bin/env bash
# The program on a private JACK server (dummy backend, 48 kHz) at a 128-frame period for ten
# minutes (or $1 seconds) beside a reference client that only copies silence, in turns of 5 s
# with a second such client in its place: prints the xruns of both and the program's share of the cycle
# (JACK's DSP load) as FIGURE lines.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
SECONDS_TO_RUN="${1:-600}"
cmake --build "$BUILD" --target serial_tests >/dev/null
source "$ROOT/scripts/lib/jack.sh"
ks_jack_start
trap ks_jack_stop EXIT
KS_JACK_LOAD_SECONDS="$SECONDS_TO_RUN" QT_QPA_PLATFORM=offscreen \
  "$BUILD/tests/serial_tests" --gtest_filter='JackCycleLoad.*'
