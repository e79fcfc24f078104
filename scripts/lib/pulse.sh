# A private PulseAudio server with a null sink, for the tests that play through a real
# audio server. The sink is kept awake by a stream of silence, or a new stream can
# wait up to two seconds before it plays.
KS_PULSE_DIR=""
KS_PULSE_KEEPALIVE=""

ks_pulse_start() {
  KS_PULSE_DIR="$(mktemp -d /tmp/ks-pulse.XXXXXX)"
  export XDG_RUNTIME_DIR="$KS_PULSE_DIR"
  export PULSE_RUNTIME_PATH="$KS_PULSE_DIR/pulse"
  export HOME="${HOME:-/root}"
  pulseaudio -D -n --exit-idle-time=-1 --system=false --disallow-exit=false \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=nullsink" --log-target=file:"$KS_PULSE_DIR/pulse.log" 2>/dev/null || true
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  if ! pactl info >/dev/null 2>&1; then
    echo "pulse: the server did not start"; cat "$KS_PULSE_DIR/pulse.log" 2>/dev/null | tail -5
    return 1
  fi
  pactl set-default-sink nullsink
  env -u PULSE_LATENCY_MSEC pacat --playback --latency-msec=10 --format=s16le --rate=22050 --channels=1 /dev/zero &
  KS_PULSE_KEEPALIVE=$!
  echo "$KS_PULSE_KEEPALIVE" >> "$XDG_RUNTIME_DIR/keepalive.pids"
  ks_pulse_wait_for_stream "$KS_PULSE_KEEPALIVE"
  export KS_PULSE_SERVER_RUNNING=1
}

ks_pulse_stop() {
  # Our keep-alive streams only, the restarted servers' ones included.
  if [ -n "$KS_PULSE_DIR" ] && [ -f "$KS_PULSE_DIR/keepalive.pids" ]; then
    xargs -r kill < "$KS_PULSE_DIR/keepalive.pids" 2>/dev/null || true
  fi
  pulseaudio --kill 2>/dev/null || true
  [ -n "$KS_PULSE_DIR" ] && rm -rf "$KS_PULSE_DIR"
  unset KS_PULSE_SERVER_RUNNING
}

# Kills the server and starts it again in the same place, as a desktop restarting its
# sound server would. Used by the tests of a lost server.
ks_pulse_kill() {
  if [ "${KS_PIPEWIRE_RUNNING:-}" = 1 ]; then  # the suite's stage on PipeWire: its PulseAudio service
    source "$(dirname "${BASH_SOURCE[0]}")/pipewire.sh" && ks_pipewire_pulse_kill
    return
  fi
  pulseaudio --kill 2>/dev/null || true
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 || break; sleep 0.1; done
}

# The keep-alive stream sets the sink's latency (the lowest any stream asks for), so it asks
# the same of a restarted server as of the first one: a test that restarts the server calls
# this from a program that has set its own PULSE_LATENCY_MSEC, which the stream must not take.
ks_pulse_restart() {
  if [ "${KS_PIPEWIRE_RUNNING:-}" = 1 ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/pipewire.sh" && ks_pipewire_pulse_restart
    return
  fi
  pulseaudio -D -n --exit-idle-time=-1 --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=nullsink" 2>/dev/null || true
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink nullsink
  nohup env -u PULSE_LATENCY_MSEC pacat --playback --latency-msec=10 --format=s16le --rate=22050 --channels=1 \
    /dev/zero >/dev/null 2>&1 &
  local keepalive=$!
  echo "$keepalive" >> "$XDG_RUNTIME_DIR/keepalive.pids"
  ks_pulse_wait_for_stream "$keepalive"
}

# Waits (up to 5 s) until the stream of a process plays on the server: until the keep-alive
# is there, the sink may sleep and a new stream or recorder waits for it to wake.
ks_pulse_wait_for_stream() {  # ks_pulse_wait_for_stream <pid>
  for _ in $(seq 50); do
    pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$1\"" && return 0
    sleep 0.1
  done
  echo "pulse: the keep-alive stream did not reach the server" >&2
}
