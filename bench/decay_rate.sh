#!/usr/bin/env bash
# Waveform and decay ticks per second while a note runs, in the real window playing through a
# private PulseAudio server (started here), measured by the e2e test TickRate over a longer run
# (default 30 s). Prints e.g.
# "FIGURE ticks per second over 30.0 s: waveform 1000.1, decay 1000.1 (per second of sound: 1000.0 and 1000.0)".
#   bench/decay_rate.sh [build dir] [seconds]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
SECONDS_TO_RUN="${2:-30}"
TESTS="$BUILD/tests/e2e_tests"
[ -x "$TESTS" ] || { echo "decay_rate: no $TESTS (build the e2e_tests target)" >&2; exit 2; }
source "$ROOT/scripts/lib/pulse.sh"
ks_pulse_start
trap ks_pulse_stop EXIT
QT_QPA_PLATFORM=offscreen KS_DECAY_SECONDS="$SECONDS_TO_RUN" \
  "$TESTS" --gtest_filter='TickRate.*' | grep -E '^FIGURE|FAILED'
