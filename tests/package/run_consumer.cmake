# cmake -P driver of the package test (see CMakeLists.txt for its inputs).
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_step.cmake)

set(prefix ${ZAN_WORK_DIR}/prefix)
set(build ${ZAN_WORK_DIR}/build)
file(REMOVE_RECURSE ${ZAN_WORK_DIR})
file(MAKE_DIRECTORY ${ZAN_WORK_DIR})

run("install" ${CMAKE_COMMAND} --install ${ZAN_BUILD_DIR} --prefix ${prefix})
foreach(f include/zan/library/base/output.hpp include/zan/cla/cla.hpp include/zan/fourier_table.hpp
          lib/cmake/zan/zanConfig.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

run("configure" ${CMAKE_COMMAND} -S ${ZAN_CONSUMER_SOURCE} -B ${build} -DCMAKE_PREFIX_PATH=${prefix}
     -DCMAKE_CXX_COMPILER=${ZAN_CXX_COMPILER} -DCMAKE_BUILD_TYPE=${ZAN_BUILD_TYPE}
     "-DCMAKE_CXX_FLAGS=${ZAN_CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${ZAN_LINKER_FLAGS}")
run("build" ${CMAKE_COMMAND} --build ${build})
run("run" ${build}/consumer)
set(expected "inverse 0.2500 0.5000\ndet 1.00\nmatch T\ntable 1.5000 0.0000\n")
if(NOT run_output STREQUAL expected)
  message(FATAL_ERROR "consumer wrote:\n${run_output}\nexpected:\n${expected}")
endif()
file(REMOVE_RECURSE ${ZAN_WORK_DIR})
