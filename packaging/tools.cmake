# The programs that the release runs beyond CMake and each target's compiler
# and emulator (which the target's own file names), each with the Debian
# package that has it: those that build the suite for this machine and make
# the packages,
set(tally_package_tools
    c++ g++
    gzip gzip
    tar tar
    dpkg-architecture dpkg-dev
    dpkg-deb dpkg
    rpmbuild rpm
    strip-nondeterminism strip-nondeterminism
    dpkg-gencontrol dpkg-dev
    date coreutils)
# those that make the site of them (site.cmake checks these too),
set(tally_site_tools
    apt-ftparchive apt-utils
    createrepo_c createrepo-c
    gzip gzip
    rpm rpm
    touch coreutils
    # A version's page renders its changelog entry, which is Markdown.
    cmark cmark)
# and those that sign it, when there is a key.
set(tally_signing_tools
    gpg gpg
    gpg-agent gpg-agent
    rpmsign rpm)

# Sets `out` to "TOOL (Debian: PACKAGES)" for each pair of TOOL and the
# PACKAGES (one, or several between spaces) given whose TOOL is not found.
function(tally_missing_tools out)
  set(pairs ${ARGN})
  set(missing "")
  while(pairs)
    list(POP_FRONT pairs tool package)
    unset(found)
    find_program(found ${tool} NO_CACHE)
    if(NOT found)
      list(APPEND missing "${tool} (Debian: ${package})")
    endif()
  endwhile()
  set(${out} ${missing} PARENT_SCOPE)
endfunction()
