#!/usr/bin/env bash
# The real program on an X server with a screen of 1920 x 1080 pixels, at QT_SCALE_FACTOR 1, 1.5
# and 2: its window lies wholly on the screen; at 1 it has its own size (398 pixels wide, narrow),
# and where that scale is too large it fills the screen's height to within a few pixels.
#   test_screen_fit.sh path/to/kreidon-synth
set -u
BIN="$1"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
source "$ROOT/scripts/lib/xvfb.sh"
export KS_XVFB_SCREEN=1920x1080x24
home="$(mktemp -d)"
KS_XVFB_PID=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$KS_XVFB_PID" ] && kill "$KS_XVFB_PID" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
ks_xvfb_start || { echo "FAIL: no X server"; exit 1; }

failed=0
for scale in 1 1.5 2; do
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" SDL_AUDIODRIVER=dummy \
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$BIN" >/dev/null 2>&1 &
  app=$!
  win=""
  for _ in $(seq 300); do
    win="$(xdotool search --onlyvisible --pid "$app" --name "Kreidon Synth" 2>/dev/null | head -n1 || true)"
    [ -n "$win" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$win" ]; then echo "FAIL: scale $scale: no window"; failed=1; app=""; continue; fi
  # The window settles at its size once it is mapped: read it until two readings agree.
  last=""
  for _ in $(seq 50); do
    now="$(xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')"
    [ "$now" = "$last" ] && break
    last="$now"
    sleep 0.2
  done
  read -r x y w h <<<"$now"
  echo "scale $scale: window ${w}x${h} at $x,$y"
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 1920 ] || [ $((y + h)) -gt 1080 ]; then
    echo "FAIL: scale $scale: the window is not wholly on the screen"; failed=1
  fi
  if [ "$scale" = 1 ] && [ "$w" -ne 398 ]; then echo "FAIL: scale 1: $w pixels wide, not 398"; failed=1; fi
  if [ "$scale" != 1 ] && [ "$h" -lt 1070 ]; then echo "FAIL: scale $scale: $h pixels high, smaller than it fits"; failed=1; fi
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
  app=""
done
[ "$failed" = 0 ] && echo "PASS: the window fits the screen at every scale"
exit "$failed"
