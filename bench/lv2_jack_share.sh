#!/usr/bin/env bash
# The LV2 instrument's share of a JACK cycle in jalv against the standalone program's, on one
# private JACK server (dummy backend, 48 kHz, 128 frames) in the same minutes, in turns with a
# client that copies silence: prints FIGURE lines (bench/lv2_jack_share.cpp says how).
# The server runs without real-time scheduling, as the suite's does (the program raises its own
# JACK thread, and the bench raises jalv's alike); KS_JACK_REALTIME=1 runs it in real-time mode
# (on this shared machine that mode's own threads and other engineers' work gave thousands of
# xruns to every client alike).
#   bench/lv2_jack_share.sh [window seconds = 10] [rounds = 6]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD" --target lv2_jack_share kreidon_lv2 >/dev/null
source "$ROOT/scripts/lib/jack.sh"
ks_jack_clear_stale_registry
export JACK_DEFAULT_SERVER="ks-lv2-share-$$" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
realtime=(--no-realtime)
[ "${KS_JACK_REALTIME:-0}" = 1 ] && realtime=(-R -P 70)
log="$(mktemp /tmp/ks-jack.XXXXXX.log)"
jackd "${realtime[@]}" -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 128 >"$log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 300); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { echo "jack: the server did not start"; tail -5 "$log"; exit 1; }
echo "server: $(grep -m1 -i "starting in" "$log" || echo started); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/bench/lv2_jack_share" "$BUILD/lv2" "${1:-10}" "${2:-6}"
