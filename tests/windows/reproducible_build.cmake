# cmake -DSOURCE=<tree> -DSCRATCH=<folder> -DPRESET=win32|win64 -P reproducible_build.cmake
# Two clean builds of tintaro.p in folders of different names and lengths must
# give the same bytes, and neither may hold the path of the tree or of its
# build folder.
cmake_minimum_required(VERSION 3.25)
set(first "${SCRATCH}/a")
set(second "${SCRATCH}/second build, elsewhere")
file(REMOVE_RECURSE "${SCRATCH}")
foreach(binary IN ITEMS "${first}" "${second}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DBINARY=${binary} -DPRESET=${PRESET}
                          -P ${CMAKE_CURRENT_LIST_DIR}/build_module.cmake
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${PRESET} build in ${binary} failed")
  endif()
  file(STRINGS "${binary}/tintaro.p" leaks REGEX "(${SOURCE}|${binary})")
  if(leaks)
    message(FATAL_ERROR "${binary}/tintaro.p holds a build path: ${leaks}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}/tintaro.p" "${second}/tintaro.p"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "two clean ${PRESET} builds give different DLLs: ${first}/tintaro.p, ${second}/tintaro.p")
endif()
file(SIZE "${first}/tintaro.p" size)
message(STATUS "${PRESET}: two clean builds give the same ${size} bytes")
file(REMOVE_RECURSE "${SCRATCH}")
