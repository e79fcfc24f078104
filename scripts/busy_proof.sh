#!/usr/bin/env bash
# Does the suite hold on a busy machine? Runs scripts/test <runs> times in a row, each from a
# fresh clone of this repository (at <commit>, HEAD by default) built from nothing, while <loops>
# busy loops at normal priority keep as many cores busy the whole time. Prints, per run, whether
# it passed, how long it took, the pass counts of each stage and the figures the tests that
# measure the machine reported against their references from the same run; exits non-zero when
# any run failed. Logs stay in <dir> (KS_PROOF_DIR, default /tmp/ks-busy-proof).
#   scripts/busy_proof.sh [runs=3] [loops=1] [commit=HEAD]
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUNS="${1:-3}"
LOOPS="${2:-1}"
COMMIT="$(git -C "$ROOT" rev-parse --verify "${3:-HEAD}^{commit}")" || exit 2
OUT="${KS_PROOF_DIR:-/tmp/ks-busy-proof}"
case "$RUNS$LOOPS" in *[!0-9]*) echo "usage: $0 [runs] [loops] [commit]" >&2; exit 2 ;; esac
mkdir -p "$OUT"

loop_pids=()
stop_loops() { [ ${#loop_pids[@]} -eq 0 ] || kill "${loop_pids[@]}" 2>/dev/null; loop_pids=(); }
trap stop_loops EXIT
trap 'stop_loops; exit 130' INT TERM

summarise() {  # the pass counts and the machine-measuring figures of one run's log
  grep -E "tests passed|The following tests FAILED|\*\*\*Failed|WARNING: ThreadSanitizer|ERROR: AddressSanitizer|runtime error" "$1" |
    grep -v "Passed " | cut -c1-200
  grep -E "FIGURE (dropouts|JACK at|JACK xruns|audio thread|audio buffer|close while the server hangs)|stalls of" "$1" |
    sed 's/^ */  /' | cut -c1-330
}

failed=0
for ((run = 1; run <= RUNS; run++)); do
  clone="$OUT/clone-$run"
  log="$OUT/run-$run.log"
  rm -rf "$clone"
  git clone -q "$ROOT" "$clone" && git -C "$clone" checkout -q "$COMMIT" || exit 2
  for ((i = 0; i < LOOPS; i++)); do sh -c 'while :; do :; done' & loop_pids+=($!); done
  start=$(date +%s)
  "$clone/scripts/test" >"$log" 2>&1
  rc=$?
  minutes=$(awk -v s=$(( $(date +%s) - start )) 'BEGIN { printf "%.1f", s / 60 }')
  stop_loops
  if [ "$rc" -eq 0 ]; then verdict=passed; else verdict="FAILED (exit $rc)"; failed=1; fi
  echo "run $run of $RUNS at ${COMMIT:0:7} with $LOOPS busy loop(s): $verdict in $minutes min (log $log)"
  summarise "$log"
  rm -rf "$clone"
done
exit "$failed"
