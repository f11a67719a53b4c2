#!/usr/bin/env bash
# Builds every <module>ConcurrencyTest with ThreadSanitizer in build-tsan/ (configured once) and
# runs their tests (ctest label "threads"). Any report of a data race fails the run. Extra
# arguments go to ctest (e.g. -R LogWorker).
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"

if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_TSAN=ON -DKALVO_EXTRA_CHECKS=OFF -DKALVO_BUILD_BENCHMARKS=OFF
fi
cmake --build build-tsan --target concurrency_tests

export TSAN_OPTIONS="halt_on_error=1 detect_deadlocks=0 suppressions=$PWD/cmake/TsanCpprest.supp ${TSAN_OPTIONS:-}"
ctest --test-dir build-tsan -L threads --output-on-failure --no-tests=error -j 4 "$@"
