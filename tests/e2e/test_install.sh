#!/usr/bin/env bash
# `cmake --install` puts the binary, the launcher, the icon and the metainfo in their standard places.
set -euo pipefail
build_dir="$(dirname "$1")"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in bin/kreidon-synth share/applications/kreidon-synth.desktop \
         share/icons/hicolor/32x32/apps/kreidon-synth.png \
         share/metainfo/io.github.kreidon.KreidonSynth.metainfo.xml share/mime/packages/kreidon-synth.xml; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
[ -x "$prefix/bin/kreidon-synth" ] || { echo "binary not executable"; exit 1; }
grep -q '^Exec=kreidon-synth %f$' "$prefix/share/applications/kreidon-synth.desktop"
grep -q '^Icon=kreidon-synth$' "$prefix/share/applications/kreidon-synth.desktop"
grep -q 'version="3.1.1"' "$prefix/share/metainfo/io.github.kreidon.KreidonSynth.metainfo.xml"
file_type="$(head -c 8 "$prefix/share/icons/hicolor/32x32/apps/kreidon-synth.png" | od -An -c | tr -d ' ')"
[[ "$file_type" == *PNG* ]] || { echo "icon is not a PNG"; exit 1; }
echo "install: 1 passed, 0 failed"
