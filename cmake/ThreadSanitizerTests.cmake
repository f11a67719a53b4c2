# Builds every <module>ConcurrencyTest once more with ThreadSanitizer (below build/tsan) and runs
# their tests (ctest label "threads" there) as one test of this tree, label "tsan". Any reported
# race fails it. The inner build runs on every build of this tree, but its own ninja decides what
# is out of date, so a build without changes costs only its check.
include(ExternalProject)
set(tsan_binary_dir ${CMAKE_BINARY_DIR}/tsan)
ExternalProject_Add(tsan_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${tsan_binary_dir}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DKALVO_TSAN=ON
             -DKALVO_EXTRA_CHECKS=OFF
             -DKALVO_BUILD_BENCHMARKS=OFF
             -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${tsan_binary_dir} --target concurrency_tests
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  # The console pool runs one sub-build at a time and shows its output as it goes.
  USES_TERMINAL_CONFIGURE ON
  USES_TERMINAL_BUILD ON)

add_test(NAME ThreadSanitizer
         COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${tsan_binary_dir} -L threads --output-on-failure
                 --no-tests=error -j 4 --timeout 600)
# cpprestsdk comes uninstrumented from Debian: its suppressions keep its own locking out of the reports.
# Its task continuations run nested inside each other, each under its task's lock, so one thread can
# hold more than the 64 locks the sanitizer's lock-order (deadlock) detector can track, and the
# detector then aborts the run. Races are still reported; lock-order inversions are not.
set_tests_properties(ThreadSanitizer PROPERTIES LABELS "tsan" TIMEOUT 900
                     ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 detect_deadlocks=0 suppressions=${PROJECT_SOURCE_DIR}/cmake/TsanCpprest.supp")
