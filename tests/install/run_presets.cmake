# cmake -P driver of the presets test: in scratch build folders, the user's
# preset configures with GoogleTest, Google Benchmark and the figure's
# library (cairo, found through pkg-config) hidden
# (no -Werror, hartab-plot left out with a message), and the developers'
# preset stops at configure without GoogleTest or Google Benchmark.
cmake_minimum_required(VERSION 3.25)
set(hide_tests -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
set(hide_bench -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
file(REMOVE_RECURSE ${ZAN_WORK_DIR})

function(configure preset dir)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset ${preset} -B ${ZAN_WORK_DIR}/${dir} ${ARGN}
                  WORKING_DIRECTORY ${ZAN_SOURCE_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(configure_rc ${rc} PARENT_SCOPE)
  set(configure_output "${out}${err}" PARENT_SCOPE)
endfunction()

configure(default user ${hide_tests} ${hide_bench} -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
if(NOT configure_rc EQUAL 0)
  message(FATAL_ERROR "the default preset needs more than a compiler and CMake:\n${configure_output}")
endif()
string(FIND "${configure_output}" "hartab-plot is not built" at)
if(at LESS 0)
  message(FATAL_ERROR "no word that hartab-plot is left out:\n${configure_output}")
endif()
file(READ ${ZAN_WORK_DIR}/user/compile_commands.json commands)
if(commands MATCHES "-Werror")
  message(FATAL_ERROR "the default preset turns warnings into errors")
endif()
if(EXISTS ${ZAN_WORK_DIR}/user/tests OR EXISTS ${ZAN_WORK_DIR}/user/bench)
  message(FATAL_ERROR "the default preset builds tests or benchmarks")
endif()

foreach(hidden hide_tests hide_bench)
  configure(release ${hidden} ${${hidden}})
  if(configure_rc EQUAL 0)
    message(FATAL_ERROR "the release preset configures with ${${hidden}}")
  endif()
  if(NOT configure_output MATCHES "(GoogleTest|Google Benchmark) not found \\(Debian: lib(gtest|benchmark)-dev\\)")
    message(FATAL_ERROR "the release preset stops without saying what is missing:\n${configure_output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${ZAN_WORK_DIR})
