#!/usr/bin/env bash
# Runs a command under a private Xvfb server started for it, whatever DISPLAY says: the server
# takes a free display number, DISPLAY points the command at it, and the server stops when the
# command ends. The exit status is the command's.
#   tools/with-xvfb.sh <command> [arguments...]
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [arguments...]" >&2
  exit 2
fi

display_file=$(mktemp)
# -noreset: by default the server resets itself whenever its last client disconnects, and a client
# connecting meanwhile is refused ("unable to open display"). Test programs come and go all the
# time, so without it a GL test fails now and then under load.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  echo "[xvfb] Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"
unset WAYLAND_DISPLAY

status=0
"$@" || status=$?
exit "$status"
