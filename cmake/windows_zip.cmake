# cmake [-DBUILD32=<folder>] [-DBUILD64=<folder>] [-DOUT=<folder>] -P cmake/windows_zip.cmake
#
# Builds the DLL of the win32 and of the win64 preset (by default in
# build/win32 and build/win64) and packs both, the example presets and the
# install note into OUT/tintaro-<version>-windows.zip (OUT by default build/).
cmake_minimum_required(VERSION 3.25)
get_filename_component(tree ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
if(NOT BUILD32)
  set(BUILD32 ${tree}/build/win32)
endif()
if(NOT BUILD64)
  set(BUILD64 ${tree}/build/win64)
endif()
if(NOT OUT)
  set(OUT ${tree}/build)
endif()

set(projects)
foreach(preset win32 win64)
  if(preset STREQUAL "win32")
    set(binary ${BUILD32})
  else()
    set(binary ${BUILD64})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${tree} -DBINARY=${binary} -DPRESET=${preset}
                          -P ${tree}/tests/windows/build_module.cmake
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${preset} DLL could not be built in ${binary}")
  endif()
  # CPack installs each build in turn into one staging folder.
  list(APPEND projects ${binary} tintaro ALL /)
endforeach()

# The win64 build's CPack settings, over both builds' install rules.
file(MAKE_DIRECTORY ${OUT})
set(config ${OUT}/CPackWindowsZip.cmake)
file(WRITE ${config} "include(\"${BUILD64}/CPackConfig.cmake\")\n"
                     "set(CPACK_INSTALL_CMAKE_PROJECTS \"${projects}\")\n")
execute_process(COMMAND cpack -G ZIP --config ${config} -B ${OUT}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed")
endif()
