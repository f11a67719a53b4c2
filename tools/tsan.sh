#!/usr/bin/env bash
# Builds the scene-model tests with ThreadSanitizer in build-tsan/ (configured once) and runs the
# tests that exercise the hand-over between threads. Any report of a data race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"

if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_TSAN=ON -DKALVO_EXTRA_CHECKS=OFF -DKALVO_BUILD_BENCHMARKS=OFF
fi
cmake --build build-tsan --target scenemodelTest

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
./build-tsan/tests/scenemodel/scenemodelTest --gtest_filter='*Concurrent*' "$@"
