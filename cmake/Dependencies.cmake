# The libraries the program and its tools need to build and run, and the Debian packages that
# bring them. scripts/ensure-deps.sh installs the same packages (its "run" list for run.sh, its
# "test" list for test.sh); the .deb names the run-time ones in cmake/Install.cmake.
#
# Record manager engines: SQLite now. The server engine's client library goes here, beside it,
# as a find_package, a line in TEXLISTA_DEB_DEPENDS and one in scripts/ensure-deps.sh's lists.
find_package(SQLite3 REQUIRED)
set(TEXLISTA_DEB_DEPENDS "libsqlite3-0")

# Only the tests and benchmarks need these; see cmake/Tests.cmake.
