cmake_minimum_required(VERSION 3.25)
# cmake -P driver of the install test (see CMakeLists.txt for its inputs):
# install into a fresh prefix and under DESTDIR, run the installed
# programs, read a man page from there, and look for build-tree paths in
# every installed file.
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_step.cmake)

set(prefix ${ZAN_WORK_DIR}/prefix)
set(destdir ${ZAN_WORK_DIR}/destdir)
file(REMOVE_RECURSE ${ZAN_WORK_DIR})
file(MAKE_DIRECTORY ${ZAN_WORK_DIR})

# Everything an install holds, under `root`.
function(check_installed root)
  foreach(program ${ZAN_PROGRAMS})
    foreach(f bin/${program} share/man/man1/${program}.1)
      if(NOT EXISTS ${root}/${f})
        message(FATAL_ERROR "not installed: ${root}/${f}")
      endif()
    endforeach()
    run("${program} --version" ${root}/bin/${program} --version)
    if(NOT run_output STREQUAL "${program} ${ZAN_VERSION}\n")
      message(FATAL_ERROR "${root}/bin/${program} --version wrote \"${run_output}\"")
    endif()
  endforeach()
  foreach(f lib/cmake/zan/zanConfig.cmake include/zan/cla/cla.hpp include/zan/fourier_table.hpp)
    if(NOT EXISTS ${root}/${f})
      message(FATAL_ERROR "not installed: ${root}/${f}")
    endif()
  endforeach()
  # No installed file (programs, libraries, package files) names the build
  # tree.
  execute_process(COMMAND grep -rlF ${ZAN_BUILD_DIR} ${root} RESULT_VARIABLE rc OUTPUT_VARIABLE hits)
  if(rc EQUAL 0)
    message(FATAL_ERROR "installed files name the build tree ${ZAN_BUILD_DIR}:\n${hits}")
  endif()
endfunction()

run("install" ${CMAKE_COMMAND} --install ${ZAN_BUILD_DIR} --prefix ${prefix})
check_installed(${prefix})

# A staged install: everything under DESTDIR, nothing naming DESTDIR.
run("staged install" ${CMAKE_COMMAND} -E env DESTDIR=${destdir} ${CMAKE_COMMAND} --install ${ZAN_BUILD_DIR}
    --prefix /opt/zan)
check_installed(${destdir}/opt/zan)
execute_process(COMMAND grep -rlF ${destdir} ${destdir} RESULT_VARIABLE rc OUTPUT_VARIABLE hits)
if(rc EQUAL 0)
  message(FATAL_ERROR "staged files name DESTDIR:\n${hits}")
endif()

# The installed hartab from the PATH, as the README's recipes call it.
set(samples ${ZAN_WORK_DIR}/samples.dat)
file(WRITE ${samples} "10 20 1\n30 -40 2\n-50 60 3\n70 80 -1\n")
function(hartab_to out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${prefix}/bin:$ENV{PATH} hartab ${ARGN}
                  INPUT_FILE ${samples} OUTPUT_FILE ${out} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hartab ${ARGN} failed (${rc}): ${err}")
  endif()
endfunction()
hartab_to(${ZAN_WORK_DIR}/whole.out --hmax 1 --ccv)

# A split run joined by the installed join gives the whole run's output.
if("hartab-join" IN_LIST ZAN_PROGRAMS)
  hartab_to(${ZAN_WORK_DIR}/part.1 --hmax 1 --ccv --start 1 --count 2)
  hartab_to(${ZAN_WORK_DIR}/part.2 --hmax 1 --ccv --start 3 --count 2)
  run("hartab-join" ${prefix}/bin/hartab-join ${ZAN_WORK_DIR}/part.1 ${ZAN_WORK_DIR}/part.2)
  file(READ ${ZAN_WORK_DIR}/whole.out whole)
  if(NOT run_output STREQUAL whole)
    message(FATAL_ERROR "hartab-join of two parts wrote:\n${run_output}\nthe whole run:\n${whole}")
  endif()
else()
  message(STATUS "hartab-join is not built: its step is left out")
endif()

# The man page from the install, as man reads it.
find_program(man_program man)
if(man_program)
  run("man -l" ${CMAKE_COMMAND} -E env MANWIDTH=80 ${man_program} -P cat -l ${prefix}/share/man/man1/hartab.1)
  foreach(want "HARTAB(1)" "SYNOPSIS" "EXIT STATUS")
    string(FIND "${run_output}" "${want}" at)
    if(at LESS 0)
      message(FATAL_ERROR "man -l of the installed page lacks \"${want}\":\n${run_output}")
    endif()
  endforeach()
else()
  message(STATUS "man is not installed: the page is not read")
endif()
file(REMOVE_RECURSE ${ZAN_WORK_DIR})
