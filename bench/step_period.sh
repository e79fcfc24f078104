#!/usr/bin/env bash
# Step period against the tempo slider, averaged over 32 steps at tempo 75, 200 and 1600
# (about 70 s in all), measured in the real window by the e2e test StepPeriod.
# Prints e.g. "FIGURE step period at tempo 200: 200.004 ms averaged over 32 steps (+0.002 %), ...".
#   bench/step_period.sh [build dir] [steps]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
STEPS="${2:-32}"
TESTS="$BUILD/tests/e2e_tests"
[ -x "$TESTS" ] || { echo "step_period: no $TESTS (build the e2e_tests target)" >&2; exit 2; }
QT_QPA_PLATFORM=offscreen KS_STEP_PERIOD_STEPS="$STEPS" \
  "$TESTS" --gtest_filter='*StepPeriod.AveragePeriodFollowsTheTempoSlider/*' | grep -E '^FIGURE|FAILED'
