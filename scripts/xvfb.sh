# Sourced: start_xvfb [WIDTHxHEIGHT] starts a private X server (default
# 1024x768, 24 bits) and exports DISPLAY; its process id is in xvfb_pid,
# stop_xvfb ends it. The server picks a free display itself and tells which
# (-displayfd): choosing one here races with others starting at the same
# moment, which then share a server and lose it when the first one ends. It
# runs in a session of its own, so that Ctrl+C in the terminal reaches the
# program but not the display it runs on. Returns 1 when no server started.
xvfb_pid=
start_xvfb() {
  local size="${1:-1024x768}" display_file
  display_file="$(mktemp)"
  setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  if [ -s "$display_file" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    export DISPLAY=":$(head -n1 "$display_file")"
    rm -f "$display_file"
    return 0
  fi
  rm -f "$display_file"
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  return 1
}
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=
}
