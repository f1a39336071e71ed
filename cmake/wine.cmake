# Running cross-built Windows programs under wine, each architecture in a
# prefix of its own (scripts/wine-run.sh makes a fresh one per run, copied from
# a prefix made once per build folder in wine-prefixes/).
#
#   tintaro_add_wine_test(NAME <test> COMMAND <program> [ARGS...])
#
# adds a test that runs <program> under the loader for this cross build's
# architecture, and does nothing (with a note at configure time) when that
# loader is not installed. TINTARO_WINE is the loader found, or empty.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(tintaro_wine_arch win64)
  find_program(TINTARO_WINE wine64 HINTS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT TINTARO_WINE)
    find_program(TINTARO_WINE wine64)
  endif()
else()
  set(tintaro_wine_arch win32)
  # Debian's wine32:i386 installs the 32-bit loader as /usr/lib/wine/wine;
  # without it that file is missing (wine64 alone has only wine64 there).
  find_program(TINTARO_WINE wine HINTS /usr/lib/wine NO_DEFAULT_PATH)
endif()
if(NOT TINTARO_WINE)
  message(STATUS "wine for ${tintaro_wine_arch} not found: Windows programs are built but not run")
endif()

function(tintaro_add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "COMMAND")
  if(NOT TINTARO_WINE)
    return()
  endif()
  add_test(NAME ${arg_NAME}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${TINTARO_WINE} ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT
    "WINEARCH=${tintaro_wine_arch};TINTARO_WINE_TEMPLATES=${CMAKE_BINARY_DIR}/wine-prefixes")
endfunction()
