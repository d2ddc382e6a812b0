# Run by CPack on each package's staged files before it packs them: the
# program stripped with the strip of the target's toolchain, and the usual
# modes whatever the builder's umask made of them. A strip that fails stops
# the package, rather than let an unstripped program through.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/bin/tally$|/tally\\.exe$")
if(programs AND NOT CPACK_TALLY_STRIP)
  message(FATAL_ERROR "No strip was found for this target: ${programs} cannot be stripped")
elseif(programs)
  execute_process(COMMAND ${CPACK_TALLY_STRIP} ${programs} COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND chmod -R u=rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
