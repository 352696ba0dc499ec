# The tests, the demo programs they drive and the benchmarks: only with BUILD_TESTING, and only
# they need GoogleTest, libvterm, tmux and Google Benchmark.
find_package(GTest REQUIRED)
# libvterm plays the terminal in the tests of the terminal console.
find_library(VTERM_LIBRARY vterm REQUIRED)
include(GoogleTest)

# A test or benchmark program that drives the server engine in-process links it whole, with the
# module's entry point exported, so that the choice layer takes the engine it has instead of
# loading a second copy (with counters and reasons of its own) from the module.
function(texlista_link_server_engine program)
  target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/recordmanager/choice/server_module_entry.cpp)
  target_compile_definitions(${program} PRIVATE TEXLISTA_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${program} PRIVATE texlista_recordmanager_postgres)
  target_link_options(${program} PRIVATE -Wl,--export-dynamic-symbol=texlista_pgsql_module)
  # The programs it runs as children load the module.
  add_dependencies(${program} texlista_pgsql)
endfunction()

# Helpers shared by the tests and benchmarks of every layer; never linked into the program.
add_subdirectory(testing)

set(TEXLISTA_ALL_LAYERS texlista_calculator texlista_popups texlista_startup texlista_browse
    texlista_criteria texlista_forms texlista_terminal texlista_records texlista_recordmanager_postgres
    texlista_recordmanager_sqlite texlista_recfile texlista_testing)

texlista_collect_tests(TEXLISTA_TEST_SOURCES)
# The server engine's tests are a program of their own, run whole as one test, so that one
# throwaway record server (scripts/record-server.sh) serves all of them; without PostgreSQL's
# programs they skip and say why. The two-workstation test runs the program against that server.
set(TEXLISTA_SERVER_TEST_SOURCES ${TEXLISTA_TEST_SOURCES})
list(FILTER TEXLISTA_SERVER_TEST_SOURCES INCLUDE REGEX "/recordmanager/postgres/|/tools/recfile_server_test|/startup/.*_server_test")
list(FILTER TEXLISTA_TEST_SOURCES EXCLUDE REGEX "/recordmanager/postgres/|/tools/recfile_server_test|/startup/.*_server_test")
add_executable(texlista_server_tests ${TEXLISTA_SERVER_TEST_SOURCES})
target_include_directories(texlista_server_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(texlista_server_tests PRIVATE texlista_recordmanager_postgres texlista_recfile
                      texlista_testing GTest::gtest GTest::gtest_main)
# recfile's copy between the engines is tried here, where the server is; one test kills it midway.
add_dependencies(texlista_server_tests recfile texlista texlista_sample_data texlista_help_pages)
target_compile_definitions(texlista_server_tests PRIVATE TEXLISTA_SOURCE_ROOT="${CMAKE_SOURCE_DIR}"
  TEXLISTA_RECFILE="$<TARGET_FILE:recfile>" TEXLISTA_BUILD_ROOT="${CMAKE_BINARY_DIR}")
texlista_link_server_engine(texlista_server_tests)
add_test(NAME RecordServer COMMAND texlista_server_tests)
set_tests_properties(RecordServer PROPERTIES TIMEOUT 300 LABELS RecordServer)
add_executable(texlista_tests ${TEXLISTA_TEST_SOURCES})
target_include_directories(texlista_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(texlista_tests PRIVATE ${TEXLISTA_ALL_LAYERS} ${VTERM_LIBRARY}
                      GTest::gtest GTest::gtest_main)
# The terminal console's end-to-end test runs this program inside tmux.
add_dependencies(texlista_tests texlista texlista_console_demo texlista_field_demo)
target_compile_definitions(texlista_tests PRIVATE
  TEXLISTA_CONSOLE_DEMO="$<TARGET_FILE:texlista_console_demo>"
  TEXLISTA_FIELD_DEMO="$<TARGET_FILE:texlista_field_demo>")
# The data utility's tests run it as a child to kill it mid-load and to hold a file from outside.
# The installation's test runs scripts/prepare-installation.sh, which uses it and the sample-data
# writer of this build.
add_dependencies(texlista_tests recfile texlista_sample_data texlista_help_pages)
target_compile_definitions(texlista_tests PRIVATE TEXLISTA_RECFILE="$<TARGET_FILE:recfile>"
  TEXLISTA_SOURCE_ROOT="${CMAKE_SOURCE_DIR}" TEXLISTA_BUILD_ROOT="${CMAKE_BINARY_DIR}")
gtest_discover_tests(texlista_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "TEXLISTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

# A local installation pays nothing for the server engine: the programs do not link libpq.
find_program(LDD_PROGRAM ldd)
if(LDD_PROGRAM)
  add_test(NAME programs_without_libpq COMMAND ${CMAKE_COMMAND} -DLDD=${LDD_PROGRAM}
    "-DPROGRAMS=$<TARGET_FILE:texlista>;$<TARGET_FILE:recfile>" -DMODULE=$<TARGET_FILE:texlista_pgsql>
    -P ${CMAKE_SOURCE_DIR}/cmake/NoLibpq.cmake)
endif()

add_test(NAME command_line_options
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/options_test.sh $<TARGET_FILE:texlista> $<TARGET_FILE:recfile>)

add_test(NAME manual_pages COMMAND ${CMAKE_SOURCE_DIR}/scripts/man_test.sh
  ${CMAKE_SOURCE_DIR}/man/texlista.1 ${CMAKE_SOURCE_DIR}/man/recfile.1
  ${CMAKE_SOURCE_DIR}/man/texlista_sample_data.1 ${CMAKE_SOURCE_DIR}/man/texlista_help_pages.1)
set_tests_properties(manual_pages PROPERTIES SKIP_RETURN_CODE 77)

# What a user and a packager get: the installed tree in a prefix of its own, the installed program
# on an installation laid out (and laid out again) by the installed script, and the .deb's file
# list and lintian's verdict.
add_test(NAME install_into_prefix
  COMMAND ${CMAKE_COMMAND} -E env CMAKE=${CMAKE_COMMAND}
          ${CMAKE_SOURCE_DIR}/scripts/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_into_prefix PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
find_program(DPKG_DEB dpkg-deb)
if(DPKG_DEB)
  add_test(NAME debian_package
    COMMAND ${CMAKE_COMMAND} -E env CPACK=${CMAKE_CPACK_COMMAND}
            ${CMAKE_SOURCE_DIR}/scripts/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()

if(TEXLISTA_BENCHMARKS)
  find_package(benchmark REQUIRED)
  texlista_collect_benchmarks(TEXLISTA_BENCH_SOURCES)
  add_executable(texlista_bench ${TEXLISTA_BENCH_SOURCES})
  target_include_directories(texlista_bench PRIVATE ${CMAKE_SOURCE_DIR})
  # The terminal's bytes are counted on the program itself, with libvterm playing the terminal.
  add_dependencies(texlista_bench texlista recfile texlista_sample_data texlista_help_pages)
  target_compile_definitions(texlista_bench PRIVATE
    TEXLISTA_SOURCE_ROOT="${CMAKE_SOURCE_DIR}" TEXLISTA_BUILD_ROOT="${CMAKE_BINARY_DIR}")
  target_link_libraries(texlista_bench PRIVATE ${TEXLISTA_ALL_LAYERS} ${VTERM_LIBRARY}
                        benchmark::benchmark benchmark::benchmark_main)
  texlista_link_server_engine(texlista_bench)
endif()

include(cmake/Fuzz.cmake)
