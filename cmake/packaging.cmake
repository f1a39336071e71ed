# cmake --install: the module, the host, the examples and the docs, under the
# prefix; the docs keep the README's relative links. The module sits in lib/tintaro/, where the installed tintaro-host
# looks for it (beside ../lib/tintaro/ from its own folder).
install(TARGETS tintaro-host RUNTIME DESTINATION bin)
install(TARGETS tintaro_plugin LIBRARY DESTINATION lib/tintaro)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/doc/tintaro/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/tintaro/docs
        PATTERN windows-install.txt EXCLUDE) # the Windows ZIP's note
# The README with its commands naming the installed paths.
install(CODE "set(TINTARO_SOURCE \"${PROJECT_SOURCE_DIR}\")\nset(TINTARO_BINARY \"${PROJECT_BINARY_DIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake)

# What a Debian package holds besides: the copyright, the changelog and a
# manual page made from the host's own help texts (by the host just built,
# so not in sanitizer builds, whose host would need the runtime's options).
set(TINTARO_DEB_VERSION ${PROJECT_VERSION}-1)
set(CPACK_PACKAGE_CONTACT "Tintaro developers <tintaro@example.org>")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/debian/changelog.Debian
          > ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
set(debian_files ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
if(NOT TINTARO_SANITIZE)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/tintaro-host.1.gz
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/man_page.sh $<TARGET_FILE:tintaro-host>
            ${PROJECT_BINARY_DIR}/debian/tintaro-host.1.gz
    DEPENDS tintaro-host ${PROJECT_SOURCE_DIR}/cmake/man_page.sh VERBATIM)
  list(APPEND debian_files ${PROJECT_BINARY_DIR}/debian/tintaro-host.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/tintaro-host.1.gz DESTINATION share/man/man1)
endif()
add_custom_target(tintaro_debian_files ALL DEPENDS ${debian_files})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
              ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION share/doc/tintaro)

# cpack -G DEB (in the build folder): a Debian package of the same files under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Spectrum surface shader plug-in for LightWave 3D, with a stand-in host")
# Lines of the extended description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "tintaro.p recolours the surface channels of each shaded sample from\nspectrum tables. tintaro-host loads it, checks it and renders scenes with\nit to PNG.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install scripts see the prefix /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1) # the Debian revision of the changelog
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # libpng, zlib and the C++ runtime, found by dpkg-shlibdeps
include(CPack)
