# zan_library(NAME DEPS...): a static library made of every .cpp in the
# current folder, with the project root as include root so that headers are
# included by their path (e.g. "library/base/fixed_text.hpp").
function(zan_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# zan_test(PREFIX DEPS... [SKIP stems...]): one GoogleTest program per
# *_test.cpp in the current folder (PREFIX_<stem>), registered with CTest
# case by case; the files named after SKIP are left out.  One program per
# file keeps the subsystems' tests independent of each other.
function(zan_test prefix)
  cmake_parse_arguments(arg "" "" "SKIP" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    if(stem IN_LIST arg_SKIP)
      continue()
    endif()
    set(name ${prefix}_${stem})
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE zan_test_support ${arg_UNPARSED_ARGUMENTS} GTest::gtest
                          GTest::gtest_main)
    zan_discover_tests(${name})
  endforeach()
endfunction()

# zan_discover_tests(TARGET): registers a GoogleTest program's cases with
# CTest under their GoogleTest names alone (a parameterised case's name is
# its generator's, never a dump of its parameter), and lists the program
# for the test of stable names (tests/CMakeLists.txt).
function(zan_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES)
  set_property(GLOBAL APPEND PROPERTY ZAN_GTEST_PROGRAMS ${target})
endfunction()

# Reference libraries the tests compare against (never linked into the
# product).  A plain build goes on without them and leaves those tests out;
# the test command sets ZAN_REQUIRE_REFERENCES so that CI never does.
option(ZAN_REQUIRE_REFERENCES "Fail when a test reference library is missing" OFF)

# zan_find_lapacke(): ZAN_LAPACKE_FOUND and the target zan_lapacke.
macro(zan_find_lapacke)
  get_property(zan_lapacke_checked GLOBAL PROPERTY ZAN_LAPACKE_CHECKED)
  if(NOT zan_lapacke_checked)
    set_property(GLOBAL PROPERTY ZAN_LAPACKE_CHECKED TRUE)
    find_package(LAPACK QUIET)
    find_path(ZAN_LAPACKE_INCLUDE_DIR lapacke.h)
    find_library(ZAN_LAPACKE_LIBRARY lapacke)
    if(LAPACK_FOUND AND ZAN_LAPACKE_INCLUDE_DIR AND ZAN_LAPACKE_LIBRARY)
      add_library(zan_lapacke INTERFACE)
      target_include_directories(zan_lapacke SYSTEM INTERFACE ${ZAN_LAPACKE_INCLUDE_DIR})
      target_link_libraries(zan_lapacke INTERFACE ${ZAN_LAPACKE_LIBRARY} ${LAPACK_LIBRARIES})
    else()
      zan_reference_missing("LAPACK with its C interface (liblapack-dev liblapacke-dev)")
    endif()
  endif()
  if(TARGET zan_lapacke)
    set(ZAN_LAPACKE_FOUND TRUE)
  else()
    set(ZAN_LAPACKE_FOUND FALSE)
  endif()
endmacro()

function(zan_reference_missing what)
  if(ZAN_REQUIRE_REFERENCES)
    message(FATAL_ERROR "Test reference missing: ${what}")
  endif()
  message(STATUS "Test reference missing, its comparisons are left out: ${what}")
endfunction()
