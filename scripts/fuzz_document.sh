#!/usr/bin/env bash
# Fuzzes the document codec with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# seeded with the sample documents and hostile board pictures (text bombs, image data that
# inflates to far more than the picture, thousands of chunks, impossible sizes), for a bounded
# time. An input that allocates more than 256 MiB at once or takes more than 5 s is a failure.
#   scripts/fuzz_document.sh [seconds, default 60]
# Prints the executions run; a crash leaves its input in build-fuzz/crashes/ and fails.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
dir="$ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKS_SANITIZE=address,undefined -DKS_FUZZ=ON -DKS_BUILD_TESTS=OFF -DKS_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$dir" --target document_fuzzer hostile_seeds -j"$(nproc)"
corpus="$dir/corpus"
mkdir -p "$corpus" "$dir/crashes"
cp "$ROOT"/tests/document/samples/*.ksynth "$corpus/"
"$dir/tests/document/fuzz/hostile_seeds" "$corpus"
log="$dir/fuzz.log"
status=0
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$dir/tests/document/fuzz/document_fuzzer" "$corpus" -dict="$ROOT/tests/document/fuzz/document.dict" \
  -max_total_time="$seconds" -max_len=524288 -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=256 \
  -artifact_prefix="$dir/crashes/" -print_final_stats=1 >"$log" 2>&1 || status=$?
runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
echo "FIGURE document fuzzing: ${runs:-0} inputs in ${seconds} s, corpus $(ls "$corpus" | wc -l) files, status $status"
if [ "$status" != 0 ]; then
  tail -40 "$log"
  exit 1
fi
