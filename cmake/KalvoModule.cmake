# kalvo_module(<name> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One library per subsystem, built from every source below src/<name>/.
function(kalvo_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    # Headers only, so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Every <module>ConcurrencyTest executable; the ThreadSanitizer build builds this target.
if(NOT TARGET concurrency_tests)
  add_custom_target(concurrency_tests)
endif()

# kalvo_tests(<module> [DEPS ...])
# Builds from tests/<module>/:
#   <module>Test             from *Test.cpp (ctest label "unit");
#   <module>GLTest           from *GLTest.cpp, tests that need OpenGL (label "gl");
#   <module>ConcurrencyTest  from *ConcurrencyTest.cpp, tests that start threads and need no OpenGL
#                            (label "threads"; ./test.sh runs them once more under ThreadSanitizer).
# Each test case is its own ctest test.
function(kalvo_tests module)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  set(plain "")
  set(gl "")
  set(threads "")
  foreach(f IN LISTS all)
    if(f MATCHES "GLTest\\.cpp$")
      list(APPEND gl ${f})
    elseif(f MATCHES "ConcurrencyTest\\.cpp$")
      list(APPEND threads ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  file(GLOB_RECURSE helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp)
  if(plain)
    add_executable(${module}Test ${plain} ${helpers})
    target_link_libraries(${module}Test PRIVATE ${ARG_DEPS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${module}Test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    gtest_discover_tests(${module}Test DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS "unit"
                         ENVIRONMENT "KALVO_TEST_DATA=${PROJECT_SOURCE_DIR}")
  endif()
  if(threads)
    add_executable(${module}ConcurrencyTest ${threads} ${helpers})
    target_link_libraries(${module}ConcurrencyTest PRIVATE ${ARG_DEPS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${module}ConcurrencyTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    gtest_discover_tests(${module}ConcurrencyTest DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS "threads"
                         ENVIRONMENT "KALVO_TEST_DATA=${PROJECT_SOURCE_DIR}")
    add_dependencies(concurrency_tests ${module}ConcurrencyTest)
  endif()
  if(gl)
    add_executable(${module}GLTest ${gl} ${helpers})
    target_link_libraries(${module}GLTest PRIVATE ${ARG_DEPS} testsupport_gl GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${module}GLTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # llvmpipe starts a thread per core and ctest runs many GL tests side by side: test.sh sets
    # LP_NUM_THREADS (one variable only here: a list would be split into separate properties).
    gtest_discover_tests(${module}GLTest DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS "gl"
                         ENVIRONMENT "KALVO_TEST_DATA=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
