# A private PipeWire (the daemon, WirePlumber, its PulseAudio service and its JACK library) with a
# null sink, for running the tests of a real sound server against what Debian's desktops run.
# Everything lives in a folder of its own (PipeWire's runtime folder, a D-Bus session bus of its
# own: WirePlumber ends at once without one) and is ended by its process id.
# JACK clients reach it through PipeWire's libjack: LD_LIBRARY_PATH as pw-jack sets it.
KS_PW_DIR="${KS_PW_DIR:-}"

ks_pipewire_start() {
  KS_PW_DIR="$(mktemp -d /tmp/ks-pipewire.XXXXXX)"
  export KS_PW_DIR
  chmod 700 "$KS_PW_DIR"
  export XDG_RUNTIME_DIR="$KS_PW_DIR"
  export PIPEWIRE_RUNTIME_DIR="$KS_PW_DIR"
  export PULSE_RUNTIME_PATH="$KS_PW_DIR/pulse"
  export PULSE_SERVER="unix:$KS_PW_DIR/pulse/native"
  # The daemon's own configuration, where a desktop keeps its changes: nothing but what the tests need.
  export XDG_CONFIG_HOME="$KS_PW_DIR/config"
  mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
  # A machine detected as virtual gets a least quantum of 1024 by default; a desktop has 16.
  printf 'context.properties = { vm.overrides = { default.clock.min-quantum = 16 } }\n' \
    >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/ks-tests.conf"
  dbus-daemon --session --fork --address="unix:path=$KS_PW_DIR/bus" --print-pid=3 3>"$KS_PW_DIR/dbus.pid" >/dev/null
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$KS_PW_DIR/bus"
  ks_pipewire_daemons
  if ! ks_pipewire_null_sink; then
    echo "pipewire: the server did not start"; tail -5 "$KS_PW_DIR"/*.log 2>/dev/null
    return 1
  fi
  local jacklib
  jacklib="$(ls -d /usr/lib/*/pipewire-0.3/jack 2>/dev/null | head -1)"
  export LD_LIBRARY_PATH="$jacklib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  unset JACK_DEFAULT_SERVER
  export KS_PIPEWIRE_RUNNING=1 KS_PULSE_SERVER_RUNNING=1
}

# The three processes, each's id kept in the folder.
ks_pipewire_daemons() {
  local p
  for p in pipewire wireplumber pipewire-pulse; do
    nohup "$p" >>"$KS_PW_DIR/$p.log" 2>&1 &
    echo $! >"$KS_PW_DIR/$p.pid"
    [ "$p" = pipewire ] && for _ in $(seq 100); do [ -S "$KS_PW_DIR/pipewire-0" ] && break; sleep 0.05; done
  done
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
}

# The tests' sink, made through the PulseAudio service (it goes when that does), the default
# one, kept awake by a stream of silence as with PulseAudio. Mono, as the program plays: a stereo
# sink's monitor recorded as mono sums the two channels of a mono stream, 3 dB louder.
ks_pipewire_null_sink() {
  pactl info >/dev/null 2>&1 || return 1
  pactl load-module module-null-sink sink_name=nullsink channels=1 channel_map=mono >/dev/null || return 1
  pactl set-default-sink nullsink
  nohup env -u PULSE_LATENCY_MSEC pacat --playback --latency-msec=10 --format=s16le --rate=22050 --channels=1 \
    /dev/zero >/dev/null 2>&1 &
  echo $! >>"$KS_PW_DIR/keepalive.pids"
  for _ in $(seq 50); do pactl list short sink-inputs 2>/dev/null | grep -q . && return 0; sleep 0.1; done
}

ks_pipewire_end() {  # ks_pipewire_end <name>: one of the daemons, by its id
  local f="$KS_PW_DIR/$1.pid"
  [ -f "$f" ] || return 0
  local pid; pid="$(cat "$f")"
  kill -KILL "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  rm -f "$f"
}

# PipeWire's PulseAudio service alone killed and started again, with the sink it serves.
ks_pipewire_pulse_kill() {
  ks_pipewire_end pipewire-pulse
  [ -f "$KS_PW_DIR/keepalive.pids" ] && { xargs -r kill <"$KS_PW_DIR/keepalive.pids" 2>/dev/null || true; rm -f "$KS_PW_DIR/keepalive.pids"; }
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 || break; sleep 0.1; done
}
ks_pipewire_pulse_restart() {
  nohup pipewire-pulse >>"$KS_PW_DIR/pipewire-pulse.log" 2>&1 &
  echo $! >"$KS_PW_DIR/pipewire-pulse.pid"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  ks_pipewire_null_sink
}

# The daemon killed with no goodbye, as a crash; its PulseAudio service and WirePlumber go with it.
ks_pipewire_kill() {
  local p
  for p in pipewire pipewire-pulse wireplumber; do ks_pipewire_end "$p"; done
  [ -f "$KS_PW_DIR/keepalive.pids" ] && { xargs -r kill <"$KS_PW_DIR/keepalive.pids" 2>/dev/null || true; rm -f "$KS_PW_DIR/keepalive.pids"; }
  rm -f "$KS_PW_DIR/pipewire-0" "$KS_PW_DIR/pipewire-0.lock"
}

# Started again; the sink comes `delay` seconds later, as a card's sink that WirePlumber makes
# after it starts.
ks_pipewire_restart() {  # ks_pipewire_restart [delay]
  ks_pipewire_daemons
  sleep "${1:-0}"
  ks_pipewire_null_sink
}

ks_pipewire_stop() {
  [ -n "$KS_PW_DIR" ] || return 0
  ks_pipewire_kill
  [ -f "$KS_PW_DIR/dbus.pid" ] && kill "$(cat "$KS_PW_DIR/dbus.pid")" 2>/dev/null || true
  rm -rf "$KS_PW_DIR"
  KS_PW_DIR=""
  unset KS_PIPEWIRE_RUNNING KS_PULSE_SERVER_RUNNING
}
