# The test programs_without_libpq (cmake/Tests.cmake): ldd names no libpq for any of PROGRAMS, and
# names it for MODULE, the server engine's module (so the check looks where libpq would show).
#   cmake -DLDD=ldd -DPROGRAMS="texlista;recfile" -DMODULE=texlista_pgsql.so -P NoLibpq.cmake
foreach(program ${PROGRAMS} ${MODULE})
  execute_process(COMMAND ${LDD} ${program} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ldd ${program} failed")
  endif()
  string(REGEX MATCH "libpq[^ ]*" libpq "${libraries}")
  if(program STREQUAL MODULE AND NOT libpq)
    message(FATAL_ERROR "${program} does not link libpq:\n${libraries}")
  elseif(NOT program STREQUAL MODULE AND libpq)
    message(FATAL_ERROR "${program} links ${libpq}, which only the server engine's module may:\n${libraries}")
  endif()
  message(STATUS "${program}: ${libpq}")
endforeach()
