#!/usr/bin/env bash
# Installs what is missing, builds in build/ (with the ThreadSanitizer and fuzz sub-builds) and runs
# every test through ctest. The OpenGL tests always run on Mesa's software rasteriser under a
# private Xvfb, whatever display the caller has, so they give the same pixels on every machine.
set -euo pipefail
cd "$(dirname "$0")"

./tools/setup.sh
./tools/build.sh --extra-checks

export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
# llvmpipe would start one thread per core in each of the GL tests that ctest runs side by side.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
jobs=$(nproc)
exec ./tools/with-xvfb.sh ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs" "$@"
