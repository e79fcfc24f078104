#!/usr/bin/env bash
# Takes the README's pictures (docs/screenshot-*.png) of the real program under its own
# Xvfb server, with SDL's silent audio driver.
#   scripts/screenshots.sh [build-dir]
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${1:-${BUILD_DIR:-$ROOT/build}}"
OUT="$ROOT/docs"

if [ ! -x "$BUILD_DIR/tools/ks-screenshot" ]; then
  [ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja >/dev/null
  cmake --build "$BUILD_DIR" --target ks-screenshot
fi

source "$ROOT/scripts/lib/xvfb.sh"
ks_xvfb_start
trap 'kill "$KS_XVFB_PID" 2>/dev/null; wait "$KS_XVFB_PID" 2>/dev/null || true' EXIT

mkdir -p "$OUT"
# A data folder of its own: no earlier run's session is offered back in the pictures.
data="$(mktemp -d)"
trap 'kill "$KS_XVFB_PID" 2>/dev/null; wait "$KS_XVFB_PID" 2>/dev/null || true; rm -rf "$data"' EXIT
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$BUILD_DIR/tools/ks-screenshot" "$OUT"
