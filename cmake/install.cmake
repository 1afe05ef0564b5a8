# The library as a CMake package and the programs: `cmake --install` puts the static
# libraries in lib/, their headers under include/zan/ with their paths in
# the repository (so "library/base/output.hpp" and the headers' own includes
# resolve against include/zan), the evaluator header as
# include/zan/fourier_table.hpp, and a package configuration under
# lib/cmake/zan, so that find_package(zan) gives zan::base ... zan::cla and
# zan::fourier_table, each with its dependencies.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(zan_packaged_libraries zan_base zan_diag zan_math zan_symmetry zan_model zan_cla)
foreach(lib ${zan_packaged_libraries})
  string(REGEX REPLACE "^zan_" "" short ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${short})
  # The headers use C++20; a consumer must compile them as such.
  target_compile_features(${lib} PUBLIC cxx_std_20)
  target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zan>)
endforeach()
set_target_properties(zan_fourier_table PROPERTIES EXPORT_NAME fourier_table)

install(TARGETS ${zan_packaged_libraries} zan_fourier_table EXPORT zanTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/library ${PROJECT_SOURCE_DIR}/cla
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zan FILES_MATCHING PATTERN "*.hpp")
install(FILES ${PROJECT_SOURCE_DIR}/include/zan/fourier_table.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zan)

set(zan_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zan)
install(EXPORT zanTargets NAMESPACE zan:: DESTINATION ${zan_config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zanConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/zanConfig.cmake INSTALL_DESTINATION ${zan_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zanConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zanConfig.cmake ${PROJECT_BINARY_DIR}/zanConfigVersion.cmake
        DESTINATION ${zan_config_dir})

# The programs in bin/ and one man page each in share/man/man1 (a page is
# installed only with its program: hartab-plot is not built everywhere).
foreach(program hartab hartab-scan hartab-plot hartab-join)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
file(GLOB zan_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
foreach(page ${zan_man_pages})
  get_filename_component(program ${page} NAME_WE)
  if(TARGET ${program})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
