# cmake -DSOURCE=<tree> -DBINARY=<build dir> -DPRESET=win32|win64 -P build_module.cmake
# Configures a cross build with the preset and builds tintaro.p alone.
foreach(step "--preset;${PRESET};-S;${SOURCE};-B;${BINARY}" "--build;${BINARY};--target;tintaro_plugin;-j;3")
  execute_process(COMMAND ${CMAKE_COMMAND} ${step} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake ${step} failed")
  endif()
endforeach()
