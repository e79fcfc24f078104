#!/usr/bin/env bash
# Figures for a sound server that accepts the connection and never answers: how long the
# program takes to show its window, and how long it takes to end after File > Exit (answered
# Yes) and after SIGTERM. Uses the built program ($BUILD_DIR/kreidon-synth) and a private Xvfb.
#   scripts/audio_server_hang.sh [rounds]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
source "$ROOT/scripts/lib/xvfb.sh"
rounds="${1:-3}"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "${KS_XVFB_PID:-}" ] && kill "$KS_XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server: takes every connection and answers none.
python3 - "$work/pulse.sock" <<'EOF' &
import os, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
held = []
while True:
    held.append(s.accept()[0])
EOF
server_pid=$!
for _ in $(seq 100); do [ -S "$work/pulse.sock" ] && break; sleep 0.05; done
ks_xvfb_start

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }

for round in $(seq "$rounds"); do
  for how in Exit SIGTERM; do
    home="$work/home-$round-$how"
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    start=$(now)
    HOME="$home" XDG_RUNTIME_DIR="$home/run" SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$work/pulse.sock" \
      "$BUILD_DIR/kreidon-synth" >"$home/out" 2>&1 &
    app=$!
    window=""
    for _ in $(seq 400); do
      window="$(xdotool search --pid "$app" --onlyvisible 2>/dev/null | head -n1 || true)"
      [ -n "$window" ] && break
      kill -0 "$app" 2>/dev/null || break
      sleep 0.025
    done
    shown=$(since "$start")
    sleep 1
    asked=$(now)
    if [ "$how" = Exit ] && [ -n "$window" ]; then
      xdotool windowfocus --sync "$window" key ctrl+q
      for _ in $(seq 200); do  # the question, answered Yes
        question="$(xdotool search --pid "$app" --onlyvisible --name "Exit" 2>/dev/null | head -n1 || true)"
        [ -n "$question" ] && break
        sleep 0.01
      done
      asked=$(now)
      [ -n "$question" ] && xdotool windowfocus --sync "$question" key alt+y
    else
      kill -TERM "$app"
    fi
    ended=""
    for _ in $(seq 400); do
      kill -0 "$app" 2>/dev/null || { ended=$(since "$asked"); break; }
      sleep 0.01
    done
    if [ -z "$ended" ]; then
      kill -KILL "$app" 2>/dev/null || true
      ended="(still running after 4 s)"
    fi
    wait "$app" 2>/dev/null || true
    echo "FIGURE server that never answers, round $round: window after ${shown} s; ended ${ended} s after $how"
  done
done
