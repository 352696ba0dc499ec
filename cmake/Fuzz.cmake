# libFuzzer targets: one per reader of a file that another program, an editor or a failing disk
# may have written, and one for what the terminal sends. Each target is a *_fuzz.cpp beside the
# reader it drives; its seeds are in fuzz/corpus/<target>/ (inputs that once failed stay there
# as regression cases). ctest runs each for TEXLISTA_FUZZ_SECONDS; scripts/fuzz.sh runs them for
# longer. libFuzzer comes with clang only: with another compiler no target is built.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(STATUS "Fuzz targets skipped: they need clang")
  return()
endif()

set(TEXLISTA_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz target runs under ctest")

# texlista_fuzz_target(NAME SOURCE file [READERS sources...] LIBS layers...)
# The layers are built without coverage, so the sources of the reader itself (READERS) are
# compiled into the target again, instrumented: libFuzzer then sees its branches. The linker
# takes those copies and leaves the layer's own objects of the same name out.
function(texlista_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "READERS;LIBS" ${ARGN})
  list(TRANSFORM ARG_READERS PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${ARG_SOURCE} ${ARG_READERS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_compile_options(${name} PRIVATE ${flags} -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE ${flags})
  # What the run finds goes to the build; the corpus of the repository is only read.
  set(found ${CMAKE_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${found}/corpus)
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${TEXLISTA_FUZZ_SECONDS} -seed=1 -timeout=10
            -rss_limit_mb=2048 -artifact_prefix=${found}/ ${found}/corpus
            ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()

texlista_fuzz_target(input_decoder_fuzz SOURCE terminal/input_decoder_fuzz_main.cpp
  READERS terminal/input_decoder.cpp LIBS texlista_terminal)
texlista_fuzz_target(form_fuzz SOURCE forms/form_loader_fuzz.cpp
  READERS forms/form_loader.cpp LIBS texlista_forms)
texlista_fuzz_target(calculator_state_fuzz SOURCE calculator/state_file_fuzz.cpp
  READERS calculator/state_file.cpp LIBS texlista_calculator)
texlista_fuzz_target(browse_scratch_fuzz SOURCE browse/browse_scratch_fuzz.cpp
  READERS browse/browse_scratch.cpp LIBS texlista_browse)
texlista_fuzz_target(help_page_fuzz SOURCE popups/help_page_fuzz.cpp
  READERS popups/help_page.cpp LIBS texlista_popups)
texlista_fuzz_target(specification_fuzz SOURCE recordmanager/specification_fuzz.cpp
  READERS recordmanager/protocol.cpp LIBS texlista_recordmanager)
texlista_fuzz_target(sequential_file_fuzz SOURCE tools/sequential_file_fuzz.cpp
  READERS tools/sequential_file.cpp LIBS texlista_recfile)
texlista_fuzz_target(settings_fuzz SOURCE session/settings_fuzz.cpp
  READERS session/ini_file.cpp session/catalogue.cpp LIBS texlista_session)
texlista_fuzz_target(window_record_fuzz SOURCE console/window_record_fuzz.cpp
  READERS console/window_record.cpp LIBS texlista_console)
texlista_fuzz_target(record_file_fuzz SOURCE recordmanager/sqlite/record_file_fuzz.cpp
  READERS recordmanager/sqlite/sqlite_store.cpp LIBS texlista_recfile)
texlista_fuzz_target(definition_text_fuzz SOURCE tools/definition_text_fuzz.cpp
  READERS tools/definition_text.cpp LIBS texlista_recfile)
texlista_fuzz_target(help_viewer_fuzz SOURCE popups/help_viewer_fuzz.cpp
  READERS popups/help.cpp popups/help_page.cpp LIBS texlista_popups)
