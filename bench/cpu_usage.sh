#!/usr/bin/env bash
# CPU use of the whole program while the sequencer plays with the scopes in view, under
# its own Xvfb server. Prints e.g. "cpu: 4.2 % of one core over 10 s".
#   bench/cpu_usage.sh [path/to/kreidon-synth] [seconds]
# Audio goes to the sound server when one runs, else to SDL's silent driver.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${1:-$ROOT/build/kreidon-synth}"
SECONDS_TO_MEASURE="${2:-10}"
[ -x "$BIN" ] || { echo "cpu_usage: no program at $BIN" >&2; exit 2; }

if [ -z "${SDL_AUDIODRIVER:-}" ] && ! { command -v pactl >/dev/null && pactl info >/dev/null 2>&1; }; then
  export SDL_AUDIODRIVER=dummy
fi

source "$ROOT/scripts/lib/xvfb.sh"
KS_XVFB_PID=""
app_pid=""
cleanup() {
  set +e
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  [ -n "$KS_XVFB_PID" ] && kill "$KS_XVFB_PID" 2>/dev/null
  [ -n "$KS_XVFB_PID" ] && wait "$KS_XVFB_PID" 2>/dev/null
  return 0
}
trap cleanup EXIT
ks_xvfb_start

QT_QPA_PLATFORM=xcb "$BIN" >/dev/null 2>"${KS_CPU_LOG:-/dev/null}" &
app_pid=$!

# The main window, once it is mapped.
win=""
for _ in $(seq 100); do
  win="$(xdotool search --onlyvisible --pid "$app_pid" --name "Kreidon Synth" 2>/dev/null | head -n1 || true)"
  [ -n "$win" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "cpu_usage: the program ended at start-up" >&2; exit 1; }
  sleep 0.1
done
[ -n "$win" ] || { echo "cpu_usage: no window appeared" >&2; exit 1; }
sleep 1

# Positions in the client area, in twips, to a point inside the window (below the menu bar).
read -r win_h < <(xwininfo -id "$win" | awk '/Height:/{print $2}')
menu=$((win_h - 710))
at() { echo $(($1 / 15 + $3)) $((menu + $2 / 15 + $4)); }
clickat() { xdotool mousemove --window "$win" $(at "$@") click 1; }

# A pattern that sounds all the time and keeps changing, so scopes and meters redraw:
# in every column the highest tone, AM1 at full speed and no decay. Each slider is
# clicked for the focus, then sent to an end with the Home or End key.
if [ "${KS_CPU_PATTERN:-1}" = 1 ]; then
  clickat 5760 9000 8 10   # ">"
  sleep 0.5
  for i in $(seq 0 31); do
    x=$((6360 + 240 * i))
    clickat "$x" 600 6 38;  xdotool key End
    clickat "$x" 4560 8 28; xdotool key End
    clickat "$x" 9360 8 28; xdotool key Home
  done
  clickat 6000 9000 8 10   # "<"
  sleep 0.5
fi
clickat 4920 1440 16 16    # "play"
sleep 2

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
start=$(cpu_ticks)
start_ns=$(date +%s%N)
sleep "$SECONDS_TO_MEASURE"
end=$(cpu_ticks)
end_ns=$(date +%s%N)
kill -0 "$app_pid" 2>/dev/null || { echo "cpu_usage: the program ended while measured" >&2; exit 1; }

awk -v t=$((end - start)) -v hz="$ticks" -v ns=$((end_ns - start_ns)) -v s="$SECONDS_TO_MEASURE" \
  'BEGIN { printf "cpu: %.1f %% of one core over %d s\n", 100 * (t / hz) / (ns / 1e9), s }'
