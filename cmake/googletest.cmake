# GoogleTest for cross builds, compiled from Debian's googletest sources
# (there is no prebuilt library for the target). Gives GTest::gtest and
# GTest::gtest_main as find_package(GTest) does in the native builds.
set(TINTARO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
if(NOT EXISTS ${TINTARO_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${TINTARO_GOOGLETEST_SOURCE}: "
                      "install the googletest package (scripts/setup.sh)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# gtest uses Win32 threads on Windows; no pthreads library is looked for.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${TINTARO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# Our warning flags are for our code; gtest's own build sets its own.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
# The toolchain's win32 thread model has no std::mutex, which gtest's
# Notification uses; it takes ours instead (gtest's customisation point).
target_compile_options(gtest PUBLIC
  -include ${PROJECT_SOURCE_DIR}/tests/support/gtest_notification.h)
