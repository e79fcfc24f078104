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

# Xvfb picks a free display itself and tells its number.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.05
done
display="$(head -n1 "$display_file")"
rm -f "$display_file"
[ -n "$display" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }

mkdir -p "$OUT"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy "$BUILD_DIR/tools/ks-screenshot" "$OUT"
