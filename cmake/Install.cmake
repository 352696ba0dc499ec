# What `cmake --install` lays out, and the Debian package CPack makes of it (cpack -G DEB):
#   bin/                    texlista, recfile and the two writers prepare-installation.sh runs
#   share/man/man1/         the manual pages of all four, from man/
#   share/texlista/         prepare-installation.sh and the readable sources in install/
#   share/doc/texlista/     README.md, copyright and changelog.gz, from packaging/
#   lib/texlista/           texlista_pgsql.so, the server engine's module (CMAKE_INSTALL_LIBDIR)
# in two components, each a package of its own: main (texlista) and pgsql (texlista-pgsql, the
# module, with libpq: a local installation goes without both).

# Every rule without a component of its own is the main package's.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME main)

set(texlista_programs texlista recfile texlista_sample_data texlista_help_pages)
install(TARGETS ${texlista_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack, or cmake --install --strip) also drops the compiler's notes, as
# Debian's own packaging does: strip keeps .comment and .note, which lintian counts as unneeded.
install(TARGETS texlista_pgsql LIBRARY DESTINATION ${TEXLISTA_MODULE_LIBDIR} COMPONENT pgsql)
if(CMAKE_OBJCOPY)
  foreach(program ${texlista_programs} texlista_pgsql)
    set(folder ${CMAKE_INSTALL_BINDIR})
    set(component main)
    if(program STREQUAL texlista_pgsql)
      set(folder ${TEXLISTA_MODULE_LIBDIR})
      set(component pgsql)
    endif()
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/$<TARGET_FILE_NAME:${program}>\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${component})
  endforeach()
endif()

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
# Debian wants each package's copyright and changelog in a folder of its own name.
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/texlista-pgsql COMPONENT pgsql)
# What lintian is told about the package, each with its reason (packaging/lintian-overrides).
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME texlista)

# The package's maintainer, on the .deb and in packaging/changelog; whoever publishes the package
# sets their own, in both.
set(TEXLISTA_MAINTAINER "texlista maintainers <texlista@example.org>" CACHE STRING
  "The Debian package's maintainer: a name and a mail address")

set(CPACK_PACKAGE_NAME texlista)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's synopsis is the first line of its own description below: CPack puts this summary
# in front of every package's description unless it is its default, so it is left that.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
# Lines of at most 80 characters, as the control file wants them.
set(CPACK_PACKAGE_DESCRIPTION [=[texlista is the terminal program in which the operator of a
property-administration office enters and checks the criteria of a listing of
stored texts: a date, a range of properties and departments, a range of months,
the listing variant, a text name and three options. Labels and messages come in
Catalan, Spanish, Galician or Aranese Occitan. The record files are local
SQLite files, or are kept on a PostgreSQL server that several workstations
share (with the package texlista-pgsql).
.
The package holds the program; recfile, which creates, loads, saves, checks and
copies the record files; the two tools that write the sample records and the
help pages; and the readable sources of an installation, which
/usr/share/texlista/prepare-installation.sh lays out in a folder of the user's.]=])
set(CPACK_PACKAGE_CONTACT "${TEXLISTA_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SOURCE texlista)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main pgsql)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME texlista)
set(CPACK_DEBIAN_PGSQL_PACKAGE_NAME texlista-pgsql)
set(CPACK_DEBIAN_MAIN_DESCRIPTION "${PROJECT_DESCRIPTION}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PGSQL_DESCRIPTION [=[texlista's engine for record files on a PostgreSQL server
texlista and recfile keep their record files in local SQLite files, or on a
PostgreSQL server that several workstations share. This package holds the
engine for the server, with its client library: they load it only when an
installation names a record server. Without it, they work on local files
alone and say, on opening a server's file, that this package is missing.]=])
# The module runs only with the programs of its own build.
set(CPACK_DEBIAN_PGSQL_PACKAGE_DEPENDS "texlista (= ${PROJECT_VERSION})")
# dpkg-shlibdeps names every library the programs link, in the versions this build needs; the
# list of cmake/Dependencies.cmake stands in only without it, for it would name them twice.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS "${TEXLISTA_DEB_DEPENDS}")
  string(APPEND CPACK_DEBIAN_PGSQL_PACKAGE_DEPENDS ", ${TEXLISTA_DEB_PGSQL_DEPENDS}")
endif()
include(CPack)
