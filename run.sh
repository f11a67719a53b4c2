#!/usr/bin/env bash
# Installs what is missing, builds Kalvo in build/ (only the program and what it needs) and starts it.
# Without a display it runs under a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")"

./tools/setup.sh
./tools/build.sh Kalvo
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no display; Kalvo runs under its own Xvfb (nothing is shown on screen)"
  exec ./tools/with-xvfb.sh ./build/src/app/Kalvo "$@"
fi
exec ./build/src/app/Kalvo "$@"
