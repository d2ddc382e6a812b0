# The whole release, made by one command from the source tree:
#
#   cmake -P packaging/release.cmake
#
# For every target it configures afresh, builds, runs the whole test suite
# and packages, each through the target's presets, then gathers the
# packages, the .sha256 file beside each, and one SHA256SUMS over them all in
# dist/, and makes dist/ a site with packaging/site.cmake: apt and dnf
# repositories and Scoop and winget manifests for the address given as
# -DTALLY_RELEASE_URL=..., signed with -DTALLY_SIGNING_KEY=KEYID if given
# (both before -P). Before it builds anything it checks that every target's
# compiler and emulator and every packaging tool are there, and names the
# Debian package of each one missing; it stops at the first step that fails.
# Only a release made whole leaves a dist/, and an older one goes first. It
# installs nothing. Packaging runs with umask 022, and under fakeroot for a
# builder other than root, so that the packages hold root's files with the
# usual modes, byte for byte the same whoever makes them.

cmake_minimum_required(VERSION 3.25)
get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
set(dist ${source}/dist)
set(partial ${source}/dist.partial)
file(REMOVE_RECURSE ${dist} ${partial})

# The targets are those with a package preset.
file(READ ${source}/CMakePresets.json presets)
set(targets "")
string(JSON count LENGTH "${presets}" packagePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${presets}" packagePresets ${i} name)
  list(APPEND targets ${name})
endforeach()

# The toolchain file that a target's configure preset names, if any.
function(toolchain_of target out)
  string(JSON count LENGTH "${presets}" configurePresets)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${presets}" configurePresets ${i} name)
    if(name STREQUAL target)
      string(JSON file ERROR_VARIABLE absent GET "${presets}" configurePresets ${i} toolchainFile)
      if(absent)
        set(file "")
      endif()
      string(REPLACE "\${sourceDir}" "${source}" file "${file}")
      set(${out} "${file}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "release: CMakePresets.json has no configure preset '${target}'")
endfunction()

# Adds "TOOL (Debian package PACKAGE)" to `missing` where TOOL is not found.
function(need tool package)
  find_program(found ${tool} NO_CACHE)
  if(NOT found)
    set(missing ${missing} "${tool} (Debian package ${package})" PARENT_SCOPE)
  endif()
endfunction()

# The tools that a target's toolchain file names, with the Debian packages
# that it says they come from.
function(check_toolchain file)
  include(${file})
  set(tools ${CMAKE_CXX_COMPILER} ${CMAKE_CROSSCOMPILING_EMULATOR})
  foreach(tool package IN ZIP_LISTS tools tally_packages)
    need(${tool} ${package})
  endforeach()
  set(missing ${missing} PARENT_SCOPE)
endfunction()

set(missing "")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(package_as "")
if(NOT uid STREQUAL "0")
  need(fakeroot fakeroot)
  set(package_as fakeroot)
endif()
need(gzip gzip)
need(dpkg-architecture dpkg-dev)
need(c++ g++)
need(rpmbuild rpm)
need(apt-ftparchive apt-utils)
need(createrepo_c createrepo-c)
if(TALLY_SIGNING_KEY)
  need(gpg gpg)
  need(rpmsign rpm)
endif()
foreach(target IN LISTS targets)
  toolchain_of(${target} toolchain)
  if(toolchain)
    check_toolchain(${toolchain})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "release: nothing was built, since these are missing:\n  ${missing}")
endif()
if(TALLY_SIGNING_KEY)
  execute_process(COMMAND gpg --batch --list-secret-keys -- ${TALLY_SIGNING_KEY} RESULT_VARIABLE absent OUTPUT_QUIET
                  ERROR_QUIET)
  if(absent)
    message(FATAL_ERROR "release: nothing was built, since gpg has no secret key '${TALLY_SIGNING_KEY}'")
  endif()
endif()

# The settings of the release that the packages take.
set(settings "")
if(DEFINED TALLY_RELEASE_URL)
  list(APPEND settings "-DTALLY_RELEASE_URL=${TALLY_RELEASE_URL}")
endif()

# Runs one step in the source tree, its output shown as it comes and kept
# in `output`.
function(step target what)
  message(STATUS "release: ${target}: ${what}")
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${source} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ECHO_OUTPUT_VARIABLE)
  if(failed)
    message(FATAL_ERROR "release: ${target}: ${what} failed (${ARGN}), so no release was made")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(packages "")
foreach(target IN LISTS targets)
  step(${target} configure ${CMAKE_COMMAND} --preset ${target} --fresh ${settings})
  step(${target} build ${CMAKE_COMMAND} --build --preset ${target})
  step(${target} tests ${CMAKE_CTEST_COMMAND} --preset ${target})
  step(${target} packages sh -c "umask 022 && exec \"$@\"" sh ${package_as} ${CMAKE_CPACK_COMMAND} --preset ${target})
  # The packages are the ones that CPack says it made, each with its sum.
  string(REGEX MATCHALL "CPack: - package: [^\n]* generated\\." made "${output}")
  if(NOT made)
    message(FATAL_ERROR "release: ${target}: CPack named no package that it made, so no release was made")
  endif()
  list(TRANSFORM made REPLACE "^CPack: - package: (.*) generated\\.$" "\\1")
  list(APPEND packages ${made})
endforeach()

file(MAKE_DIRECTORY ${partial})
foreach(package IN LISTS packages)
  file(COPY ${package} ${package}.sha256 DESTINATION ${partial})
endforeach()
file(GLOB gathered LIST_DIRECTORIES false RELATIVE ${partial} ${partial}/*)
list(FILTER gathered EXCLUDE REGEX "\\.sha256$")
set(sums "")
foreach(name IN LISTS gathered)
  file(SHA256 ${partial}/${name} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${partial}/SHA256SUMS "${sums}")
# The packages become a site: apt's and dnf's repositories, the manifests,
# and the signatures when there is a key.
set(site_settings "-DTALLY_SITE=${partial}")
foreach(setting IN ITEMS TALLY_RELEASE_URL TALLY_SIGNING_KEY)
  if(DEFINED ${setting})
    list(APPEND site_settings "-D${setting}=${${setting}}")
  endif()
endforeach()
step(site "repositories, manifests and signatures" ${CMAKE_COMMAND} ${site_settings} -P
     ${CMAKE_CURRENT_LIST_DIR}/site.cmake)
file(RENAME ${partial} ${dist})
list(LENGTH gathered count)
message(STATUS "release: ${count} packages, a .sha256 file for each, SHA256SUMS and the site, in ${dist}")
