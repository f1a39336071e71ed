# cmake -DSOURCE=<tree> -DBUILD32=<win32 build> -DBUILD64=<win64 build> -DOUT=<scratch> -P windows_zip.cmake
# cmake/windows_zip.cmake packs both DLLs, the example presets and the
# install note; the ZIP holds exactly those, each DLL in the folder of its
# host build, byte for byte as built.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD32=${BUILD32} -DBUILD64=${BUILD64} -DOUT=${OUT}
                        -P ${SOURCE}/cmake/windows_zip.cmake
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake/windows_zip.cmake failed")
endif()
file(GLOB zips ${OUT}/tintaro-*-windows.zip)
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one tintaro-<version>-windows.zip in ${OUT}, found: ${zips}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zips} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${zips}")
endif()
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
get_filename_component(top ${zips} NAME_WLE)
set(files)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "/$")
    string(REPLACE "${top}/" "" entry "${entry}")
    list(APPEND files "${entry}")
  endif()
endforeach()
list(SORT files)
file(GLOB_RECURSE presets RELATIVE ${SOURCE}/examples ${SOURCE}/examples/presets/*.tnx)
set(expected 32-bit/tintaro.p 64-bit/tintaro.p INSTALL.txt ${presets})
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "${zips} holds\n  ${files}\nnot\n  ${expected}")
endif()

file(MAKE_DIRECTORY ${OUT}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${OUT}/unpacked
                RESULT_VARIABLE status)
foreach(pair "32-bit;${BUILD32}" "64-bit;${BUILD64}")
  list(GET pair 0 folder)
  list(GET pair 1 build)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/unpacked/${top}/${folder}/tintaro.p
                          ${build}/tintaro.p RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${folder}/tintaro.p in the ZIP is not the DLL built in ${build}")
  endif()
endforeach()
file(READ ${OUT}/unpacked/${top}/INSTALL.txt note)
file(READ ${OUT}/unpacked/${top}/INSTALL.txt bytes HEX) # text reads drop the CR
string(FIND "${bytes}" "0d0a" crlf)
if(NOT note MATCHES "32-bit\\\\tintaro.p +for a 32-bit LightWave" OR crlf EQUAL -1)
  message(FATAL_ERROR "INSTALL.txt does not name the 32-bit DLL's host build or lacks CRLF line ends")
endif()
message(STATUS "${zips}: ${files}")
