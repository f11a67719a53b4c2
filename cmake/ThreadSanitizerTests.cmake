# Builds the scene model's, the engine's and the REST server's tests once more with ThreadSanitizer (below build/tsan) and runs the
# tests that hand records between threads there; any reported race fails them.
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
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${tsan_binary_dir} --target scenemodelTest engineTest restTest
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_CONFIGURE ON
  USES_TERMINAL_BUILD ON
  DEPENDS scenemodel engine rest)

add_test(NAME ThreadSanitizer.SceneModel
         COMMAND ${tsan_binary_dir}/tests/scenemodel/scenemodelTest --gtest_filter=*Concurrent*)
set_tests_properties(ThreadSanitizer.SceneModel PROPERTIES LABELS "tsan" TIMEOUT 600
                     ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")

add_test(NAME ThreadSanitizer.Engine
         COMMAND ${tsan_binary_dir}/tests/engine/engineTest --gtest_filter=*Concurrent*)
set_tests_properties(ThreadSanitizer.Engine PROPERTIES LABELS "tsan" TIMEOUT 600
                     ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")

# The REST tests drive the uninstrumented HTTP library, whose own locking the suppressions cover.
add_test(NAME ThreadSanitizer.Rest
         COMMAND ${tsan_binary_dir}/tests/rest/restTest --gtest_filter=*Concurrent*:MeshRestEndpointTest.*)
set_tests_properties(ThreadSanitizer.Rest PROPERTIES LABELS "tsan" TIMEOUT 600
                     ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/cmake/TsanCpprest.supp")
