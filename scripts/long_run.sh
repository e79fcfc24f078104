#!/usr/bin/env bash
# Runs the program under Xvfb for ten minutes (or $1 seconds), playing and drawing with
# generated input, and prints resident memory at start and end and the step clock's drift.
# Plays through PulseAudio when a server is up, else through SDL's silent driver.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
SECONDS_TO_RUN="${1:-600}"
cmake --build "$BUILD" --target ks-long-run >/dev/null
source "$ROOT/scripts/lib/xvfb.sh"
ks_xvfb_start
trap 'kill "$KS_XVFB_PID" 2>/dev/null || true' EXIT
pactl info >/dev/null 2>&1 || export SDL_AUDIODRIVER=dummy
QT_QPA_PLATFORM=xcb "$BUILD/tools/ks-long-run" "$SECONDS_TO_RUN"
