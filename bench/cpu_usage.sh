#!/usr/bin/env bash
# CPU use of the whole program while the sequencer plays with the scopes and meters in view,
# wide window, under its own Xvfb server; and how often the user-interface thread wakes up.
# First an idle reference (the same program, started, not playing), then RUNS windows of
# SECONDS each while it plays. Prints e.g.
#   cpu idle: 0.4 % of one core, 61 UI wake-ups/s
#   cpu playing: min 2.1 median 2.3 max 2.6 % of one core over 3 x 10 s; UI wake-ups/s: min 62 median 63 max 65
#   bench/cpu_usage.sh [path/to/kreidon-synth] [seconds] [runs]
# Audio goes to the sound server when one runs, else to SDL's silent driver. At another scale:
#   KS_XVFB_SCREEN=1920x1080x24 QT_SCALE_FACTOR=2 bench/cpu_usage.sh
# (the scale the window is drawn at is read from its width and printed).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${1:-$ROOT/build/kreidon-synth}"
SECONDS_TO_MEASURE="${2:-10}"
RUNS="${3:-3}"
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

# Positions in the client area, in twips, to a point inside the window (below the menu bar), at the
# scale the window is drawn at: its narrow client area is 398 pixels wide at scale 1.
read -r win_w win_h < <(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
scale=$(awk -v w="$win_w" 'BEGIN { printf "%.4f", w / 398 }')
menu=$(awk -v h="$win_h" -v s="$scale" 'BEGIN { printf "%d", h - 710 * s }')
echo "window: ${win_w}x${win_h} device pixels, drawn at scale $scale"
at() { awk -v s="$scale" -v m="$menu" -v x="$1" -v y="$2" -v dx="$3" -v dy="$4" 'BEGIN { printf "%d %d", (x / 15 + dx) * s, m + (y / 15 + dy) * s }'; }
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
  sleep 0.5
else
  clickat 5760 9000 8 10   # ">": the wide window, with every step column in view
  sleep 0.5
fi

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
# The user-interface thread is the process's first: each time it went to sleep and woke up again
# counts as one voluntary context switch (preemptions by other processes do not count).
ui_switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$app_pid/task/$app_pid/status"; }
# measure <seconds>: prints "<cpu percent> <UI wake-ups per second>"
measure() {
  local c0 w0 t0 c1 w1 t1
  c0=$(cpu_ticks); w0=$(ui_switches); t0=$(date +%s%N)
  sleep "$1"
  c1=$(cpu_ticks); w1=$(ui_switches); t1=$(date +%s%N)
  kill -0 "$app_pid" 2>/dev/null || { echo "cpu_usage: the program ended while measured" >&2; exit 1; }
  awk -v t=$((c1 - c0)) -v hz="$ticks" -v w=$((w1 - w0)) -v ns=$((t1 - t0)) \
    'BEGIN { printf "%.2f %.1f\n", 100 * (t / hz) / (ns / 1e9), w / (ns / 1e9) }'
}

sleep 1
read -r idle_cpu idle_wakeups < <(measure "$SECONDS_TO_MEASURE")
printf 'cpu idle: %.1f %% of one core, %.0f UI wake-ups/s\n' "$idle_cpu" "$idle_wakeups"

# CPU ticks of each thread, by name: "<name> <ticks>" lines
thread_ticks() {
  for t in /proc/"$app_pid"/task/*; do
    printf '%s %s\n' "$(tr ' ' _ < "$t/comm")" "$(awk '{print $14 + $15}' "$t/stat")"
  done 2>/dev/null | awk '{ sum[$1] += $2 } END { for (n in sum) print n, sum[n] }' | sort
}

clickat 4920 1440 16 16    # "play"
sleep 2
results=()
threads_before="$(thread_ticks)"; t_before=$(date +%s%N)
for _ in $(seq "$RUNS"); do results+=("$(measure "$SECONDS_TO_MEASURE")"); done
threads_after="$(thread_ticks)"; t_after=$(date +%s%N)
# min, median and max of one column of the results
stats() { printf '%s\n' "${results[@]}" | awk -v c="$1" '{print $c}' | sort -n | awk '
  { v[NR] = $1 } END { printf "min %.1f median %.1f max %.1f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
echo "cpu playing: $(stats 1) % of one core over $RUNS x $SECONDS_TO_MEASURE s; UI wake-ups/s: $(stats 2)"
# Where it went, by thread (the window's thread carries the program's name).
join <(echo "$threads_before") <(echo "$threads_after") |
  awk -v hz="$ticks" -v ns=$((t_after - t_before)) '{ p = 100 * (($3 - $2) / hz) / (ns / 1e9); if (p >= 0.05) printf "%s %.2f\n", $1, p }' |
  sort -k2 -nr | awk 'BEGIN { printf "cpu playing by thread:" } { printf " %s %.1f %%;", $1, $2 } END { print "" }'
