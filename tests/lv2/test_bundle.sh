#!/usr/bin/env bash
# The instrument's bundle as hosts and packagers see it: lv2_validate finds nothing to say about
# its Turtle, its library needs no Qt and exports the LV2 entry point alone, its version is the
# project's, and `cmake --install` puts it where a host finds and describes it.
#   test_bundle.sh <build dir> <project version>
set -euo pipefail
build_dir="$1"
version="$2"
bundle="$build_dir/lv2/kreidon-synth.lv2"
library="$bundle/kreidon-synth.so"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "lv2 bundle: $*"; failures=$((failures + 1)); }

# lv2_validate says "Found N errors" and exits 0 whatever N is: its report is what counts.
lv2_validate "$bundle/manifest.ttl" "$bundle/kreidon-synth.ttl" >"$work/validate.txt" 2>&1 || fail "lv2_validate did not run"
grep -q '^Found 0 errors' "$work/validate.txt" || { cat "$work/validate.txt"; fail "lv2_validate found errors"; }
if grep -qiE '^(warning|error)' "$work/validate.txt"; then cat "$work/validate.txt"; fail "lv2_validate has something to say"; fi

needed="$(readelf -d "$library" | awk '/NEEDED/ { print $NF }' | tr -d '[]')"
if grep -qi 'qt' <<<"$needed"; then fail "the library needs Qt: $(echo $needed)"; fi
exported="$(nm -D --defined-only "$library" | awk '{ print $NF }')"
[ "$exported" = "lv2_descriptor" ] || fail "the library exports more than lv2_descriptor: $(echo $exported)"

IFS=. read -r _ minor micro <<<"$version"
grep -q "lv2:minorVersion $minor ;" "$bundle/kreidon-synth.ttl" || fail "minor version is not $minor"
grep -q "lv2:microVersion $micro ;" "$bundle/kreidon-synth.ttl" || fail "micro version is not $micro"

prefix="$work/prefix with a blank"
cmake --install "$build_dir" --component lv2 --prefix "$prefix" >/dev/null
installed="$prefix/lib/lv2/kreidon-synth.lv2"
for f in manifest.ttl kreidon-synth.ttl kreidon-synth.so; do
  [ -f "$installed/$f" ] || fail "missing after install: lib/lv2/kreidon-synth.lv2/$f"
done
LV2_PATH="$prefix/lib/lv2" lv2ls >"$work/ls.txt" 2>&1 || true
grep -qx 'urn:kreidon:synth3' "$work/ls.txt" || { cat "$work/ls.txt"; fail "lv2ls does not find the installed instrument"; }
LV2_PATH="$prefix/lib/lv2" lv2info urn:kreidon:synth3 >"$work/info.txt" 2>&1 || true
grep -qE 'Name: +Kreidon Synth 3' "$work/info.txt" || { cat "$work/info.txt"; fail "lv2info does not describe it"; }
grep -qE 'Has latency: +yes' "$work/info.txt" || fail "lv2info sees no latency port"
grep -q "file://$installed/kreidon-synth.so" "$work/info.txt" 2>/dev/null ||
  grep -q "kreidon-synth.lv2/kreidon-synth.so" "$work/info.txt" || fail "lv2info names no binary in the installed bundle"

if [ "$failures" -ne 0 ]; then
  echo "lv2 bundle: $failures failed"
  exit 1
fi
echo "lv2 bundle: all passed"
