#!/usr/bin/env bash
# `cmake --install` puts a complete desktop entry in its standard places: the program, a
# launcher named after the AppStream component that starts it by its absolute path, the icon
# as SVG and at every size, the AppStream metainfo and the file type; the desktop's own
# validators find nothing to say about them.
set -euo pipefail
build_dir="$(dirname "$1")"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install: $*"; echo "install: 0 passed, 1 failed"; exit 1; }

# A prefix with a blank in its name: the launcher must quote the program's path.
for prefix in "$work/prefix" "$work/my programs"; do
  cmake --install "$build_dir" --prefix "$prefix" >/dev/null
  id=io.github.kreidon.kreidonsynth
  desktop="$prefix/share/applications/$id.desktop"
  metainfo="$prefix/share/metainfo/$id.metainfo.xml"
  for f in bin/kreidon-synth "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
           share/icons/hicolor/scalable/apps/kreidon-synth.svg share/mime/packages/kreidon-synth.xml; do
    [ -e "$prefix/$f" ] || fail "missing after install: $f"
  done
  [ -x "$prefix/bin/kreidon-synth" ] || fail "binary not executable"

  desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
  [ -z "$(desktop-file-validate "$desktop")" ] || fail "desktop-file-validate has something to say"
  appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.txt" 2>&1 ||
    { cat "$work/appstream.txt"; fail "appstreamcli validate --pedantic"; }
  grep -q "<id>$id</id>" "$metainfo" || fail "component id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "launchable"
  for tag in '<url type="homepage">' '<developer_name>' '<content_rating type="oars-1.1"' '<release version="3.1.1"'; do
    grep -qF "$tag" "$metainfo" || fail "metainfo lacks $tag"
  done
  # Every screenshot is one of the pictures in docs/.
  shots="$(sed -n 's|.*<image>.*/docs/\([^<]*\)</image>.*|\1|p' "$metainfo")"
  [ -n "$shots" ] || fail "no screenshots"
  for shot in $shots; do [ -f "$source_dir/docs/$shot" ] || fail "screenshot docs/$shot does not exist"; done

  # The launcher starts the installed program by its own path, with or without PATH.
  grep -qxF "TryExec=$prefix/bin/kreidon-synth" "$desktop" || fail "TryExec: $(grep TryExec "$desktop")"
  exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
  case "$prefix" in
    *" "*) expected="\"$prefix/bin/kreidon-synth\" %f" ;;
    *) expected="$prefix/bin/kreidon-synth %f" ;;
  esac
  [ "$exec_line" = "$expected" ] || fail "Exec=$exec_line, expected $expected"
  program="$(eval "set -- $exec_line"; echo "$1")"
  [ "$(env -i PATH=/nonexistent "$program" --version 2>&1 | head -c 13)" = "kreidon-synth" ] ||
    fail "the launcher's program does not start: $program"
  grep -qx 'Icon=kreidon-synth' "$desktop" || fail "Icon"

  # The icon at every size, each PNG as large as its folder says.
  for size in 16 24 32 48 64 128 256 512; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/kreidon-synth.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    width=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
    height=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n')))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
  done
  grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/kreidon-synth.svg" || fail "the scalable icon is no SVG"

  # The example documents and their list, as committed, where the installed program looks.
  examples="$prefix/share/kreidon-synth/examples"
  cmp -s "$source_dir/assets/examples/examples.json" "$examples/examples.json" || fail "the examples' list"
  listed="$(sed -n 's/.*"file": "\([^"]*\)".*/\1/p' "$source_dir/assets/examples/examples.json")"
  [ "$(echo "$listed" | wc -l)" -ge 8 ] || fail "fewer than eight examples listed"
  for example in $listed; do
    cmp -s "$source_dir/assets/examples/$example" "$examples/$example" || fail "example $example"
  done
done
echo "install: 1 passed, 0 failed"
