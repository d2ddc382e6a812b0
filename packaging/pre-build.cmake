# Run by CPack on each package's staged files before it packs them: the
# program stripped with the strip of the target's toolchain, and the usual
# modes. A strip that fails stops the package, rather than let an unstripped
# program through.
include(${CMAKE_CURRENT_LIST_DIR}/modes.cmake)

file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/bin/tally$|/tally\\.exe$")
foreach(program IN LISTS programs)
  if(NOT CPACK_TALLY_STRIP)
    message(FATAL_ERROR "No strip was found for this target: ${program} cannot be stripped")
  endif()
  execute_process(COMMAND ${CPACK_TALLY_STRIP} ${program} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_TALLY_STRIP} could not strip ${program}")
  endif()
endforeach()

usual_modes(${CPACK_TEMPORARY_DIRECTORY})
