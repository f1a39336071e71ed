# Shared part of the mingw-w64 toolchain files; TINTARO_MINGW_TRIPLET names the
# target, TINTARO_MINGW_ARCH_FLAGS are its own compile flags. CMake reads a
# toolchain file more than once, so the flags are set here, never appended.
set(CMAKE_C_COMPILER ${TINTARO_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TINTARO_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${TINTARO_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${TINTARO_MINGW_TRIPLET}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${TINTARO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No folder of the build machine in the binaries (__FILE__, debug info): the
# source tree is written as "." and the build folder as "build" (the last map
# that matches wins, and a build folder may lie inside the tree), so that two
# builds of one tree in different folders give the same bytes. Quoted, since
# a folder may have spaces in its name.
get_filename_component(tintaro_tree ${CMAKE_CURRENT_LIST_DIR}/../.. REALPATH)
set(tintaro_prefix_maps
  "\"-ffile-prefix-map=${tintaro_tree}=.\" \"-ffile-prefix-map=${CMAKE_BINARY_DIR}=build\"")
set(CMAKE_C_FLAGS_INIT "${TINTARO_MINGW_ARCH_FLAGS} ${tintaro_prefix_maps}")
# GCC 12 takes string concatenation for an overlapping memcpy when optimising
# for 32-bit targets (GCC bug 105329); the warning is wrong there.
set(CMAKE_CXX_FLAGS_INIT "${TINTARO_MINGW_ARCH_FLAGS} -Wno-restrict ${tintaro_prefix_maps}")
