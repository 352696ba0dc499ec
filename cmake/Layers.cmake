# A layer is the library built from the .cpp files of one folder, tests, benchmarks, programs and
# the entry points of modules (*_entry.cpp, built into their module) left out. It exports only its own folder: its include directory is a folder of the build that
# holds a link to that one source folder, so `#include "forms/form.h"` from a library that does
# not link the forms layer (directly or through the layers it names) does not compile.
# scripts/check-layers.sh checks the same direction against the README's layout table.
#
# texlista_layer(NAME FOLDER [DEPENDS lower layers...] [SYSTEM system libraries...])
function(texlista_layer name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SYSTEM" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|_bench|_main|_fuzz|_entry|/main)\\.cpp$")

  set(export_root ${CMAKE_BINARY_DIR}/exports/${name})
  get_filename_component(parent ${export_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${export_root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${export_root}/${folder} SYMBOLIC)
  endif()

  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${export_root})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} ${ARG_SYSTEM})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${export_root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_SYSTEM})
endfunction()

function(texlista_collect_tests out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*_test.cpp)
  list(FILTER found EXCLUDE REGEX "/(build[^/]*|install|\\.git)/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(texlista_collect_benchmarks out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*_bench.cpp)
  list(FILTER found EXCLUDE REGEX "/(build[^/]*|install|\\.git)/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()
