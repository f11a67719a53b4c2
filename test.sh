#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs every test through ctest.
# Starts its own Xvfb when there is no display, so the OpenGL tests run headless.
set -euo pipefail
cd "$(dirname "$0")"

./tools/setup.sh
./tools/build.sh

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    echo "[test] Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$display_file")"
  rm -f "$display_file"
fi

jobs=$(nproc)
# llvmpipe would start one thread per core in each of the GL tests that ctest runs side by side.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs" "$@"
