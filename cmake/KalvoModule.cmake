# Removes from the list variable the files below sub-folders of the calling folder that have a
# CMakeLists.txt of their own: those are separate modules (a lower layer with its own library).
function(kalvo_drop_nested_modules files_var)
  file(GLOB_RECURSE nested LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(kept "")
  foreach(f IN LISTS ${files_var})
    set(inside_nested FALSE)
    foreach(lists IN LISTS nested)
      get_filename_component(folder ${lists} DIRECTORY)
      string(FIND "${f}" "${folder}/" position)
      if(position EQUAL 0)
        set(inside_nested TRUE)
      endif()
    endforeach()
    if(NOT inside_nested)
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(${files_var} ${kept} PARENT_SCOPE)
endfunction()

# kalvo_module(<name> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One library per subsystem, built from every source below the calling folder, except those of
# sub-folders with a CMakeLists.txt of their own (a lower layer, its own library).
function(kalvo_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  kalvo_drop_nested_modules(sources)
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

# One GoogleTest program of a module: each test case is its own ctest test with that label.
function(kalvo_test_executable name label support)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${support} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # One ENVIRONMENT entry only: gtest_discover_tests would split a list into separate properties.
  # Listing runs when ctest starts; a sanitizer build on a loaded machine can take longer than the
  # default 5 s to start, which failed the whole ThreadSanitizer run once.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS ${label}
                       ENVIRONMENT "KALVO_TEST_DATA=${PROJECT_SOURCE_DIR}")
endfunction()

# kalvo_tests(<module> [DEPS ...])
# Builds from tests/<module>/:
#   <module>Test             from *Test.cpp (ctest label "unit");
#   <module>GLTest           from *GLTest.cpp, tests that need OpenGL (label "gl");
#   <module>ConcurrencyTest  from *ConcurrencyTest.cpp, tests that start threads and need no OpenGL
#                            (label "threads"; ./test.sh runs them once more under ThreadSanitizer).
# Every program also gets the helpers of tests/<module>/detail/.
function(kalvo_tests module)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  kalvo_drop_nested_modules(all)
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
    kalvo_test_executable(${module}Test unit testsupport SOURCES ${plain} ${helpers} DEPS ${ARG_DEPS})
  endif()
  if(threads)
    kalvo_test_executable(${module}ConcurrencyTest threads testsupport SOURCES ${threads} ${helpers} DEPS ${ARG_DEPS})
    add_dependencies(concurrency_tests ${module}ConcurrencyTest)
  endif()
  if(gl)
    # llvmpipe starts a thread per core and ctest runs many GL tests side by side: test.sh sets
    # LP_NUM_THREADS and forces llvmpipe for every test process.
    kalvo_test_executable(${module}GLTest gl testsupport_gl SOURCES ${gl} ${helpers} DEPS ${ARG_DEPS})
  endif()
endfunction()
