# What `cmake --install` lays out, and the Debian package CPack makes of it (cpack -G DEB):
#   bin/                    texlista, recfile and the two writers prepare-installation.sh runs
#   share/man/man1/         the manual pages of all four, from man/
#   share/texlista/         prepare-installation.sh and the readable sources in install/
#   share/doc/texlista/     README.md, copyright and changelog.gz, from packaging/

install(TARGETS texlista recfile texlista_sample_data texlista_help_pages
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog go in compressed, as Debian keeps them (-n: no name or time
# inside, so the same sources give the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(texlista_man_pages)
foreach(page texlista.1 recfile.1 texlista_sample_data.1 texlista_help_pages.1)
  # The version stands once, in project(): each page's header ("texlista X.Y.Z") is given it
  # here, so the installed pages never tell another version than --version.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/${page})
  file(READ ${CMAKE_SOURCE_DIR}/man/${page} text)
  string(REGEX REPLACE "\"texlista [0-9.]+\"" "\"texlista ${PROJECT_VERSION}\"" text "${text}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/man/${page} CONTENT "${text}" @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_BINARY_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    VERBATIM)
  list(APPEND texlista_man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
# The package is its own upstream's (a native package, version without a revision), so its
# changelog is changelog.gz, not changelog.Debian.gz.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(texlista_man_pages ALL
  DEPENDS ${texlista_man_pages} ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${texlista_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(PROGRAMS scripts/prepare-installation.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/texlista)
install(DIRECTORY install/ DESTINATION ${CMAKE_INSTALL_DATADIR}/texlista/install)
install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME texlista)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "texlista maintainers <texlista@localhost>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TEXLISTA_DEB_DEPENDS}")
# dpkg-shlibdeps adds the C and C++ run-time libraries in the versions this build needs.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
