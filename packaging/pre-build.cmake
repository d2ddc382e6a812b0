# Run by CPack on each package's staged files before it packs them: the
# usual modes, whatever the builder's umask made of them. Programs 0755,
# other files 0644, folders 0755.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS CPACK_TEMPORARY_DIRECTORY staged)
  if(IS_DIRECTORY ${path} OR path MATCHES "/bin/tally$|/tally\\.exe$")
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                   WORLD_EXECUTE)
  else()
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
