#!/usr/bin/env bash
# scripts/run where no sound server can be reached: the program ends with status 1 and says
# why in one line.
#   test_run_script.sh path/to/kreidon-synth
set -u
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "$(dirname "$1")" && pwd)"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT

errors="$(env -u PULSE_RUNTIME_PATH SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:/nonexistent \
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" BUILD_DIR="$BUILD" \
  bash "$ROOT/scripts/run" 2>&1 >/dev/null)"
status=$?
expected="kreidon-synth: no audio output could be opened; a sound server (PulseAudio or PipeWire) must be running."
if [ "$status" -ne 1 ]; then echo "FAIL: status $status, expected 1"; exit 1; fi
if [ "$errors" != "$expected" ]; then printf 'FAIL: stderr was:\n%s\n' "$errors"; exit 1; fi
echo "PASS: status 1 and one line: $errors"
