#!/usr/bin/env bash
# Configures (once) and builds in build/.
#   tools/build.sh                  every target of the main build
#   tools/build.sh --extra-checks   also the ThreadSanitizer and clang fuzz sub-builds (./test.sh)
#   tools/build.sh <target>...      only these targets and what they need (./run.sh: Kalvo)
# KALVO_EXTRA_CHECKS=ON in the environment does the same as --extra-checks.
set -euo pipefail
cd "$(dirname "$0")/.."

extra="${KALVO_EXTRA_CHECKS:-OFF}"
targets=()
for argument in "$@"; do
  case "$argument" in
    --extra-checks) extra=ON ;;
    *) targets+=(--target "$argument") ;;
  esac
done

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_EXTRA_CHECKS="$extra"
elif [ "$extra" = ON ] && ! grep -qx 'KALVO_EXTRA_CHECKS:BOOL=ON' build/CMakeCache.txt; then
  cmake build -DKALVO_EXTRA_CHECKS=ON
fi
cmake --build build "${targets[@]}"
