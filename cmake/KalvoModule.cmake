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

# kalvo_tests(<module> [DEPS ...])
# <module>Test from tests/<module>/*Test.cpp and, where there are any, <module>GLTest from
# tests/<module>/*GLTest.cpp (ctest label "gl"). Each test case is its own ctest test.
function(kalvo_tests module)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  kalvo_drop_nested_modules(all)
  set(plain "")
  set(gl "")
  foreach(f IN LISTS all)
    if(f MATCHES "GLTest\\.cpp$")
      list(APPEND gl ${f})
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
