# cmake --install: the module, the host, the examples and the docs, under the
# prefix; the docs keep the README's relative links. The module sits in lib/tintaro/, where the installed tintaro-host
# looks for it (beside ../lib/tintaro/ from its own folder).
install(TARGETS tintaro-host RUNTIME DESTINATION bin)
install(TARGETS tintaro_plugin LIBRARY DESTINATION lib/tintaro)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/doc/tintaro/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/tintaro/docs
        PATTERN windows-install.txt EXCLUDE) # the Windows ZIP's note
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/tintaro)

# cpack -G DEB (in the build folder): a Debian package of the same files under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tintaro developers <tintaro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Spectrum surface shader plug-in for LightWave 3D, with a stand-in host")
set(CPACK_PACKAGE_DESCRIPTION
    "tintaro.p recolours the surface channels of each shaded sample from spectrum tables. tintaro-host loads it, checks it and renders scenes with it to PNG.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # libpng and the C++ runtime, found by dpkg-shlibdeps
include(CPack)
