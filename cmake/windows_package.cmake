# What a Windows build installs, and the CPack ZIP made of both builds.
# Each preset installs its DLL under a folder named for the host build it
# goes with; both install the example presets and the install note. The ZIP
# is made by cmake/windows_zip.cmake, which runs CPack over both builds.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(tintaro_dll_folder 64-bit)
else()
  set(tintaro_dll_folder 32-bit)
endif()
install(TARGETS tintaro_plugin LIBRARY DESTINATION ${tintaro_dll_folder}
                               RUNTIME DESTINATION ${tintaro_dll_folder})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/presets/ DESTINATION presets
        FILES_MATCHING PATTERN "*.tnx" PATTERN "strips" EXCLUDE) # the maps' pictures are not presets
# With Windows line ends, for Notepad of any age.
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-install.txt ${CMAKE_BINARY_DIR}/INSTALL.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/INSTALL.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tintaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tintaro-${PROJECT_VERSION}-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Spectrum surface shader plug-in for LightWave 3D")
include(CPack)
