#!/usr/bin/env bash
# Installs what is missing, builds in build/ and starts Kalvo.
set -euo pipefail
cd "$(dirname "$0")"

./tools/setup.sh
./tools/build.sh
exec ./build/src/app/Kalvo "$@"
