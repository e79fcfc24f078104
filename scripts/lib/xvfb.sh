# Starts a private Xvfb server on a free display (Xvfb picks it and tells its number),
# exports DISPLAY and sets KS_XVFB_PID. The caller stops it: kill "$KS_XVFB_PID".
# KS_XVFB_SCREEN sets its screen (default 1280x1024x24).
ks_xvfb_start() {
  local display_file
  display_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "${KS_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  KS_XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.05
  done
  local display
  display="$(head -n1 "$display_file")"
  rm -f "$display_file"
  [ -n "$display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$display"
}
