# Shared part of the mingw-w64 toolchain files; TINTARO_MINGW_TRIPLET names the target.
set(CMAKE_C_COMPILER ${TINTARO_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TINTARO_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${TINTARO_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${TINTARO_MINGW_TRIPLET}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${TINTARO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# GCC 12 takes string concatenation for an overlapping memcpy when optimising
# for 32-bit targets (GCC bug 105329); the warning is wrong there.
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-restrict")
# No folder of the build machine in the binaries (__FILE__, debug info): the
# source tree is written as "." and the build folder as "build" (the last map
# that matches wins, and a build folder may lie inside the tree), so that two
# builds of one tree in different folders give the same bytes.
get_filename_component(tintaro_tree ${CMAKE_CURRENT_LIST_DIR}/../.. REALPATH)
foreach(lang C CXX)
  string(APPEND CMAKE_${lang}_FLAGS_INIT
    " -ffile-prefix-map=${tintaro_tree}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
endforeach()
