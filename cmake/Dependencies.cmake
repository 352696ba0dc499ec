# The libraries the program and its tools need to build and run, and the Debian packages that
# bring them. scripts/ensure-deps.sh installs the same packages (its "run" list for run.sh, its
# "test" list for test.sh); the .deb names the run-time ones in cmake/Install.cmake.
#
# Record manager engines: SQLite now. The server engine's client library goes here, beside it,
# as a find_package, a line in TEXLISTA_DEB_DEPENDS and one in scripts/ensure-deps.sh's lists.
find_package(SQLite3 REQUIRED)
# The server engine's client library, libpq: linked as -lpq, nothing else of the server.
find_path(LIBPQ_INCLUDE_DIR libpq-fe.h PATH_SUFFIXES postgresql REQUIRED)
find_library(LIBPQ_LIBRARY pq REQUIRED)
add_library(texlista_libpq INTERFACE IMPORTED)
target_include_directories(texlista_libpq SYSTEM INTERFACE ${LIBPQ_INCLUDE_DIR})
target_link_libraries(texlista_libpq INTERFACE ${LIBPQ_LIBRARY})
# The main package's and the server engine's package's (cmake/Install.cmake).
set(TEXLISTA_DEB_DEPENDS "libsqlite3-0")
set(TEXLISTA_DEB_PGSQL_DEPENDS "libpq5")

# Only the tests and benchmarks need these; see cmake/Tests.cmake.
