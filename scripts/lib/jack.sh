# A private JACK server on the dummy backend, for the tests of the program's JACK MIDI
# port. It runs under a name of its own, so a JACK server of the machine's user is
# neither used nor disturbed.
KS_JACK_PID=""
KS_JACK_LOG=""

ks_jack_start() {
  export JACK_DEFAULT_SERVER="ks-test-$$"
  export JACK_NO_START_SERVER=1
  export JACK_NO_AUDIO_RESERVATION=1
  KS_JACK_LOG="$(mktemp /tmp/ks-jack.XXXXXX.log)"
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$KS_JACK_LOG" 2>&1 &
  KS_JACK_PID=$!
  for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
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
