# Run by CPack on each package it has made, before it copies the package out
# and sums it: the package made again from the same files, by a tool that
# lays them out the same way on every machine. CPack 3.25 packs an archive's
# files in the order that the file system lists them, writes a .zip's times
# in the local time zone, counts a .deb's folders at their size on disk in
# Installed-Size, and gives the .deb's members the builder's umask.
include(${CMAKE_CURRENT_LIST_DIR}/modes.cmake)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not repack a package: ${ARGN}")
  endif()
endfunction()

set(epoch $ENV{SOURCE_DATE_EPOCH})
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$" AND CPACK_TALLY_GNU_TAR)
    # Names sorted, root's, at the release's time; gzip -n leaves its own
    # header free of names and times.
    run(${CPACK_TALLY_GNU_TAR} --sort=name --format=gnu --owner=root:0 --group=root:0 --mtime=@${epoch}
        -cf ${package}.tar -C ${CPACK_TOPLEVEL_DIRECTORY} ${CPACK_PACKAGE_FILE_NAME})
    file(REMOVE ${package})
    run(${CPACK_TALLY_GZIP} -9n ${package}.tar)
    file(RENAME ${package}.tar.gz ${package})
  elseif(package MATCHES "\\.zip$" AND CPACK_TALLY_ZIP)
    # Info-ZIP told the files in order, with no folder entries and none of
    # the extra fields that hold the builder's user; a zip holds local
    # times, so the files take SOURCE_DATE_EPOCH's in UTC.
    file(GLOB_RECURSE files RELATIVE ${CPACK_TOPLEVEL_DIRECTORY} "${CPACK_TEMPORARY_DIRECTORY}/*")
    list(SORT files)
    file(REMOVE ${package})
    set(utc ${CPACK_TALLY_CMAKE} -E env TZ=UTC)
    run(${utc} touch -d @${epoch} -- ${files})
    run(${utc} ${CPACK_TALLY_ZIP} -X -D -9 -q ${package} -- ${files})
  elseif(package MATCHES "\\.deb$")
    # dpkg-deb builds it again from its own files: sorted, root's, with
    # SOURCE_DATE_EPOCH's time and 0644 members. Installed-Size counts as
    # dpkg-gencontrol does: each file's size in KiB, rounded up, and 1 KiB
    # for everything else. Built-Using names what the program embeds.
    set(tree ${package}.tree)
    file(REMOVE_RECURSE ${tree})
    run(${CPACK_TALLY_DPKG_DEB} --raw-extract ${package} ${tree})
    usual_modes(${tree})
    file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE ${tree} "${tree}/*")
    list(FILTER paths EXCLUDE REGEX "^DEBIAN(/|$)")
    set(size 1)
    foreach(path IN LISTS paths)
      set(path ${tree}/${path})
      if(IS_DIRECTORY ${path})
        math(EXPR size "${size} + 1")
      else()
        file(SIZE ${path} bytes)
        math(EXPR size "${size} + (${bytes} + 1023) / 1024")
      endif()
    endforeach()
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "\n+$" "\n" control "${control}")
    set(fields "Installed-Size: ${size}")
    if(CPACK_TALLY_BUILT_USING)
      set(fields "Built-Using: ${CPACK_TALLY_BUILT_USING}\n${fields}")
    endif()
    string(REGEX REPLACE "Installed-Size: [0-9]+" "${fields}" control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
    file(REMOVE ${package})
    run(${CPACK_TALLY_DPKG_DEB} --root-owner-group -Zgzip -z9 --build ${tree} ${package})
    file(REMOVE_RECURSE ${tree})
  endif()
endforeach()
