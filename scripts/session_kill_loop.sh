#!/usr/bin/env bash
# Kills the real program with SIGKILL at random moments while strokes are drawn into it
# (Xvfb and xdotool), then reads the session it kept and counts the finished strokes it
# lost: none finished more than 0.6 s before the kill may be lost. Twenty runs, or $1.
# Prints each run and the totals; exits 1 when a stroke that old was lost.
#   scripts/session_kill_loop.sh [runs]
# KS_PROGRAM and KS_SESSION_STROKES name the program and the checker (the test suite
# passes them); without them both are built in $BUILD_DIR (default build/).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
RUNS="${1:-20}"
if [ -z "${KS_PROGRAM:-}" ] || [ -z "${KS_SESSION_STROKES:-}" ]; then
  cmake --build "$BUILD" --target kreidon-synth ks-session-strokes >/dev/null
  KS_PROGRAM="$BUILD/kreidon-synth"
  KS_SESSION_STROKES="$BUILD/tools/ks-session-strokes"
fi
OLDEST_LOSABLE=0.6
# Where the board's drawing area lies in the window's client area (logical pixels): the
# board's place in twips / 15, plus its border.
BOARD_X=$((480 / 15 + 2))
BOARD_Y=$((4080 / 15 + 2))
CLIENT_HEIGHT=710
FROM_X=30
TO_X=290

source "$ROOT/scripts/lib/xvfb.sh"
ks_xvfb_start
work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  kill "$KS_XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

now() { date +%s.%N; }

total_finished=0 total_lost=0 total_old_lost=0
oldest_lost=0
for run in $(seq "$RUNS"); do
  rundir="$work/run$run"
  mkdir -p "$rundir"
  XDG_DATA_HOME="$rundir/data" XDG_CONFIG_HOME="$rundir/config" "$KS_PROGRAM" 2>"$rundir/stderr" &
  pid=$!
  disown "$pid"  # its death by the signal is no news to tell
  # Every wait is bounded: a program that never shows its window fails the run, saying so.
  window="$(timeout 120 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)"
  if [ -z "$window" ]; then
    echo "run $run: the program showed no window within 120 s; its stderr:" >&2
    sed 's/^/  /' "$rundir/stderr" >&2
    exit 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"
  left=$((X + BOARD_X))
  top=$((Y + HEIGHT - CLIENT_HEIGHT + BOARD_Y))

  # The kill comes at a random moment 1 to 5 s after drawing starts, mid-stroke or between.
  delay="$(awk -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.3f", 1 + 4 * rand() }')"
  (sleep "$delay"; now >"$rundir/killed"; kill -9 "$pid") &
  killer=$!
  : >"$rundir/finished"
  for y in $(seq 10 10 320); do
    kill -0 "$pid" 2>/dev/null || break
    moves=()
    for x in $(seq "$FROM_X" 20 "$TO_X") "$TO_X"; do moves+=(mousemove $((left + x)) $((top + y)) sleep 0.005); done
    xdotool mousemove $((left + FROM_X)) $((top + y)) mousedown 1 "${moves[@]}" mouseup 1 2>/dev/null || break
    echo "$y $(now)" >>"$rundir/finished"
    # About 0.2 s a stroke in all: the 32 rows last past the latest kill.
    sleep "0.$(printf '%02d' $((5 + RANDOM % 10)))"
  done
  wait "$killer" || true
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  pid=""
  killed="$(cat "$rundir/killed")"

  session="$(ls "$rundir/data/"*/sessions/*.ksynth 2>/dev/null | head -n1 || true)"
  rows="$(awk '{ print $1 }' "$rundir/finished" | tr '\n' ' ')"
  if [ -n "$session" ] && [ -n "$rows" ]; then
    # shellcheck disable=SC2086
    "$KS_SESSION_STROKES" "$session" "$FROM_X" "$TO_X" $rows >"$rundir/kept"
  else
    awk '{ print $1, "missing" }' "$rundir/finished" >"$rundir/kept"
  fi
  # Strokes finished before the kill, their age at the kill, and whether the session holds them.
  read -r finished lost old_lost oldest < <(
    awk -v killed="$killed" -v limit="$OLDEST_LOSABLE" '
      NR == FNR { state[$1] = $2; next }
      { age = killed - $2
        if (age < 0) next
        finished++
        if (state[$1] != "drawn") { lost++; if (age > oldest) oldest = age; if (age > limit) old++ } }
      END { printf "%d %d %d %.3f\n", finished, lost, old, oldest }' "$rundir/kept" "$rundir/finished")
  printf 'run %2d: killed %5.2f s in, %2d strokes finished, %d lost (oldest %.2f s), %d older than %s s lost\n' \
    "$run" "$delay" "$finished" "$lost" "$oldest" "$old_lost" "$OLDEST_LOSABLE"
  total_finished=$((total_finished + finished))
  total_lost=$((total_lost + lost))
  total_old_lost=$((total_old_lost + old_lost))
  oldest_lost="$(awk -v a="$oldest_lost" -v b="$oldest" 'BEGIN { print (b > a ? b : a) }')"
done

echo "runs: $RUNS, strokes finished before the kill: $total_finished, lost: $total_lost," \
  "oldest lost: $oldest_lost s, lost older than $OLDEST_LOSABLE s: $total_old_lost"
[ "$total_old_lost" -eq 0 ]
