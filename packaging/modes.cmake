# The usual modes over a tree of files to be packed, whatever the builder's
# umask made of them: programs and folders 0755, other files 0644.
function(usual_modes root)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true "${root}/*")
  foreach(path IN LISTS root paths)
    if(IS_DIRECTORY ${path} OR path MATCHES "/bin/tally$|/tally\\.exe$")
      file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                     WORLD_EXECUTE)
    else()
      file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
endfunction()
