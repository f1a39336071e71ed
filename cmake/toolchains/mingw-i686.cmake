# Cross build for Windows with Debian's mingw-w64 (i686-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TINTARO_MINGW_TRIPLET i686-w64-mingw32)
# SSE2 maths, as on x86_64: x87 code keeps intermediates at 80 bits (or at the
# precision the host's control word sets), so its results would differ from
# every other build's and from one host to the next. Every program of this
# build, the DLL and its tests alike, computes this way.
set(TINTARO_MINGW_ARCH_FLAGS "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
