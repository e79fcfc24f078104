#!/usr/bin/env bash
# lv2bench of the instrument from the build tree: 100 s of audio at 48 kHz in blocks of 64, 128,
# 512 and 4096 frames, with lv2bench's own figure (seconds of wall time, which a busy machine
# stretches) beside the CPU time the run took (user + system, from the shell's `times`), and the
# same for LV2's example metronome as a reference of the host's own cost. lv2bench plays the
# instrument's default state: the start-up pattern, stopped, no notes (ticks, decay and the
# resampler; bench/lv2_jack_share.sh measures a busy pattern).
#   bench/lv2_bench.sh [build dir]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-${BUILD_DIR:-$ROOT/build}}"
cmake --build "$BUILD" --target kreidon_lv2 >/dev/null
frames=4800000
cpu() {  # cpu <command...>: prints the command's last line and the CPU seconds it took
  local out times
  out="$(mktemp)"
  times="$(TIMEFORMAT='%U %S'; { time "$@" >"$out" 2>&1; } 2>&1)"
  echo "$(tail -1 "$out") $(awk '{ printf "%.3f", $1 + $2 }' <<<"$times")"
  rm -f "$out"
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for block in 64 128 512 4096; do
  read -r wall uri cpu_s < <(LV2_PATH="$BUILD/lv2" cpu lv2bench -b "$block" -n "$frames" urn:kreidon:synth3)
  read -r rwall _ rcpu < <(cpu lv2bench -b "$block" -n "$frames" http://lv2plug.in/plugins/eg-metro)
  printf 'FIGURE lv2bench %s, 100 s at 48 kHz in blocks of %4d: %s s wall, %s s CPU (%s %% of a core); eg-metro %s s wall, %s s CPU\n' \
    "$uri" "$block" "$wall" "$cpu_s" "$(awk -v c="$cpu_s" 'BEGIN { printf "%.2f", c }')" "$rwall" "$rcpu"
done
