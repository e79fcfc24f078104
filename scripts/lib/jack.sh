# A private JACK server on the dummy backend, for the tests of the program's JACK MIDI
# port. It runs under a name of its own, so a JACK server of the machine's user is
# neither used nor disturbed.
KS_JACK_PID=""
KS_JACK_LOG=""

# JACK keeps eight places for servers in a shared registry and gives a killed server's place back
# only to a server of the same name. With no jackd of this user running, whatever the registry
# holds is left from killed servers: it is cleared, or JACK would refuse every new server.
ks_jack_clear_stale_registry() {
  pgrep -u "$(id -u)" -x jackd >/dev/null 2>&1 && return 0
  find /dev/shm -maxdepth 1 -user "$(id -u)" \( -name 'jack-shm-registry' -o -name 'jack_*' -o -name 'jack-*' \) \
    -delete 2>/dev/null || true
}

ks_jack_start() {
  ks_jack_clear_stale_registry
  export JACK_DEFAULT_SERVER="ks-test-$$"
  export JACK_NO_START_SERVER=1
  export JACK_NO_AUDIO_RESERVATION=1
  KS_JACK_LOG="$(mktemp /tmp/ks-jack.XXXXXX.log)"
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$KS_JACK_LOG" 2>&1 &
  KS_JACK_PID=$!
  for _ in $(seq 300); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done  # a busy machine may take a while
  if ! jack_lsp >/dev/null 2>&1; then
    echo "jack: the server did not start"; tail -5 "$KS_JACK_LOG"
    ks_jack_stop
    return 1
  fi
  export KS_JACK_SERVER_RUNNING=1
}

ks_jack_stop() {
  if [ -n "$KS_JACK_PID" ]; then
    kill "$KS_JACK_PID" 2>/dev/null || true
    wait "$KS_JACK_PID" 2>/dev/null || true
  fi
  KS_JACK_PID=""
  [ -n "$KS_JACK_LOG" ] && rm -f "$KS_JACK_LOG"
  unset KS_JACK_SERVER_RUNNING
}
