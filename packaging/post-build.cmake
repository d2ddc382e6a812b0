# Run by CPack on each package it has made, before it copies the package out
# and sums it: the package made again, or put in order, by a tool that lays
# its files out the same way on every machine. CPack 3.25 packs an archive's
# files in the order that the file system lists them, writes a .zip's times
# in the local time zone, counts a .deb's folders at their size on disk in
# Installed-Size, gives the .deb's members the builder's umask, and has no
# Built-Using field.

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(epoch $ENV{SOURCE_DATE_EPOCH})
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  # The source package, in a git checkout: git archive of what git tracks,
  # as the tree has it now (git stash create commits the tracked files'
  # changes without touching a branch or the index). Where git cannot say
  # (no checkout, or one that another user owns), CPack's copy of the tree
  # stands, packed as the other archives.
  set(failed ON)
  if(CPACK_INSTALLED_DIRECTORIES AND CPACK_TALLY_GIT)
    # Only the tree's own checkout: a copy of the tree inside another
    # checkout's folder is no checkout.
    list(GET CPACK_INSTALLED_DIRECTORIES 0 source)
    cmake_path(GET source PARENT_PATH above)
    set(ENV{GIT_CEILING_DIRECTORIES} ${above})
    # The stash's id and time, which git archive writes, then follow from
    # HEAD and the tree alone, whoever makes it.
    foreach(who IN ITEMS AUTHOR COMMITTER)
      set(ENV{GIT_${who}_DATE} @${epoch})
      set(ENV{GIT_${who}_NAME} tally)
      set(ENV{GIT_${who}_EMAIL} "")
    endforeach()
    set(git ${CPACK_TALLY_GIT} -C ${source})
    # Stat data out of date, as in a clone that changed owner, makes
    # git stash create fail where nothing changed: refreshed first.
    execute_process(COMMAND ${git} update-index -q --refresh OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${git} stash create OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
  endif()
  if(NOT failed)
    if(NOT commit)
      set(commit HEAD)
    endif()
    run(${git} -c tar.umask=022 archive -9 --prefix=${CPACK_PACKAGE_FILE_NAME}/ -o ${package} ${commit})
  elseif(package MATCHES "\\.tar\\.gz$" AND CPACK_TALLY_GNU_TAR)
    # gzip -n keeps names and times out of its own header.
    run(${CPACK_TALLY_GNU_TAR} --sort=name --format=gnu --owner=root:0 --group=root:0 --mtime=@${epoch}
        "--use-compress-program=${CPACK_TALLY_GZIP} -9n" -cf ${package} ${CPACK_PACKAGE_FILE_NAME})
  elseif(package MATCHES "\\.zip$" AND CPACK_TALLY_STRIP_NONDETERMINISM)
    # A zip holds local times.
    run(${CMAKE_COMMAND} -E env TZ=UTC ${CPACK_TALLY_STRIP_NONDETERMINISM} --type zip --timestamp ${epoch}
        ${package})
  elseif(package MATCHES "\\.deb$")
    # Made again from the tree that CPack staged, with CPack's md5sums and
    # the control file that dpkg-gencontrol writes from this build's
    # (Installed-Size its own count, Built-Using what the program embeds).
    set(tree ${CPACK_TEMPORARY_DIRECTORY}/ALL_COMPONENTS_IN_ONE)
    file(REMOVE ${tree}/control ${tree}/control.tar.gz ${tree}/data.tar.gz ${tree}/debian-binary)
    file(MAKE_DIRECTORY ${tree}/DEBIAN)
    file(RENAME ${tree}/md5sums ${tree}/DEBIAN/md5sums)
    set(build ${CPACK_TALLY_PACKAGING_DIR})
    set(gencontrol ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}
                   ${CPACK_TALLY_DPKG_GENCONTROL} -c${build}/debian/control -l${build}/changelog
                   -f${CPACK_TOPLEVEL_DIRECTORY}/files -P${tree})
    if(CPACK_TALLY_BUILT_USING)
      list(APPEND gencontrol "-DBuilt-Using=${CPACK_TALLY_BUILT_USING}")
    endif()
    if(CPACK_TALLY_SHLIBDEPS)
      run(${CMAKE_COMMAND} -E chdir ${build} ${CPACK_TALLY_SHLIBDEPS} -T${CPACK_TOPLEVEL_DIRECTORY}/substvars
          ${tree}/usr/bin/tally)
      list(APPEND gencontrol -T${CPACK_TOPLEVEL_DIRECTORY}/substvars)
    endif()
    run(${gencontrol})
    run(chmod -R u=rwX,go=rX ${tree})
    file(REMOVE ${package})
    run(${CPACK_TALLY_DPKG_DEB} --root-owner-group -Zgzip -z9 --build ${tree} ${package})
  endif()
endforeach()
