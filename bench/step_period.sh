#!/usr/bin/env bash
# Step period against the tempo slider over 32 steps at tempo 75 and 200 and the onsets' distance to the grid,
# measured on what the program plays (SDL's disk driver) by the e2e test StepGrid.
# Prints e.g. "FIGURE step period at tempo 200: 200.004 ms averaged over 32 steps (+0.002 %), ...".
#   bench/step_period.sh [build dir]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"

TESTS="$BUILD/tests/e2e_tests"
[ -x "$TESTS" ] || { echo "step_period: no $TESTS (build the e2e_tests target)" >&2; exit 2; }
QT_QPA_PLATFORM=offscreen \
  "$TESTS" --gtest_filter='*StepGrid.*' | grep -E '^FIGURE|FAILED'
