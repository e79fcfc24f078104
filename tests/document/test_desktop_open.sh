#!/usr/bin/env bash
# A file manager opens a .ksynth file with the program: after `cmake --install` the desktop
# knows the file's type, finds the launcher for it, and the launcher's Exec line, given the
# file as a file manager gives it, starts the program with that document open.
set -euo pipefail
program="$1"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="$(dirname "$program")"
work="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
update-mime-database "$prefix/share/mime" >/dev/null 2>&1
update-desktop-database "$prefix/share/applications"
desktop-file-validate "$prefix/share/applications/io.github.kreidon.kreidonsynth.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.kreidon.kreidonsynth.metainfo.xml" >/dev/null
grep -q '<mediatype>application/x-kreidon-synth</mediatype>' "$prefix/share/metainfo/io.github.kreidon.kreidonsynth.metainfo.xml"

export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
# The prefix's bin folder is not on PATH: the launcher names the program by its path.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$work/My Music"
document="$work/My Music/first tune.ksynth"
cp "$source_dir/samples/drawn.ksynth" "$document"
renamed="$work/My Music/no suffix"
cp "$document" "$renamed"

# The file's type, by its name and by its content.
for f in "$document" "$renamed"; do
  type="$(gio info -a standard::content-type "$f" | sed -n 's/.*standard::content-type: //p')"
  [ "$type" = application/x-kreidon-synth ] || { echo "type of '$f' is '$type'"; exit 1; }
done
launcher="$(xdg-mime query default application/x-kreidon-synth)"
[ "$launcher" = io.github.kreidon.kreidonsynth.desktop ] || { echo "launcher for the type: '$launcher'"; exit 1; }

# The launcher's Exec line with %f replaced by the file, as one argument.
read -r -a words <<<"$(sed -n 's/^Exec=//p' "$prefix/share/applications/$launcher")"
command=()
for w in "${words[@]}"; do
  if [ "$w" = %f ]; then command+=("$document"); else command+=("$w"); fi
done
[ "${command[0]}" = "$prefix/bin/kreidon-synth" ] || { echo "Exec starts with '${command[0]}'"; exit 1; }
"${command[@]}" &
pid=$!
disown "$pid"

# Opening is a change; the program's session names the opened document soon after (a busy
# machine may take a while to start it: the deadline is generous).
for _ in $(seq 600); do
  session="$(ls "$XDG_DATA_HOME/Kreidon Synth3/sessions/"*.ksynth 2>/dev/null | head -n1 || true)"
  if [ -n "$session" ] && grep -qF "\"document\": \"$document\"" "$session"; then
    kill -0 "$pid" || { echo "the program ended"; exit 1; }
    grep -q '"tempoMs": 120' "$session" || { echo "the session does not hold the document's values in the current format"; exit 1; }
    echo "desktop open: 1 passed, 0 failed"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || { echo "the program ended before opening the document"; exit 1; }
  sleep 0.1
done
echo "the document was not opened within 60 s"
exit 1
