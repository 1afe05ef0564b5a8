# cmake -P driver of the package test (see CMakeLists.txt for its inputs).
function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${ZAN_WORK_DIR}/prefix)
set(build ${ZAN_WORK_DIR}/build)
file(REMOVE_RECURSE ${ZAN_WORK_DIR})
file(MAKE_DIRECTORY ${ZAN_WORK_DIR})

step("install" ${CMAKE_COMMAND} --install ${ZAN_BUILD_DIR} --prefix ${prefix})
foreach(f include/zan/library/base/output.hpp include/zan/cla/cla.hpp include/zan/fourier_table.hpp
          lib/cmake/zan/zanConfig.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

step("configure" ${CMAKE_COMMAND} -S ${ZAN_CONSUMER_SOURCE} -B ${build} -DCMAKE_PREFIX_PATH=${prefix}
     -DCMAKE_CXX_COMPILER=${ZAN_CXX_COMPILER} -DCMAKE_BUILD_TYPE=${ZAN_BUILD_TYPE}
     "-DCMAKE_CXX_FLAGS=${ZAN_CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${ZAN_LINKER_FLAGS}")
step("build" ${CMAKE_COMMAND} --build ${build})
step("run" ${build}/consumer)
set(expected "inverse 0.2500 0.5000\ndet 1.00\nmatch T\ntable 1.5000 0.0000\n")
if(NOT step_output STREQUAL expected)
  message(FATAL_ERROR "consumer wrote:\n${step_output}\nexpected:\n${expected}")
endif()
file(REMOVE_RECURSE ${ZAN_WORK_DIR})
