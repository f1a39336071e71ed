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
