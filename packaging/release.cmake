# The whole release, made by one command from the source tree:
#
#   cmake [-DTALLY_MAINTAINER="Name <address>"] [-DTALLY_TARGETS=amd64,windows]
#         [-DTALLY_RELEASE_JOBS=N] -P packaging/release.cmake
#
# It checks that every tool is there (packaging/tools.cmake, and each
# target's compiler and emulator) and names the Debian packages of those
# missing; makes the targets (cmake/targets.cmake), N at once (as many as it
# has processors, unless given), each by release-target.cmake in
# build-release/NAME with its log in build-release/NAME.log; makes the
# source tarball; gathers the packages, their .sha256 files and SHA256SUMS;
# and makes them a site with site.cmake, beside every version of the site
# before (the dist/ of the release before, or -DTALLY_PREVIOUS_SITE=DIR),
# for -DTALLY_RELEASE_URL=..., signed with -DTALLY_SIGNING_KEY=KEYID if
# given. Every other TALLY_ setting reaches every target's configure, and
# all of them the configure of the release's checks (packaging/checks/) in
# build-release/checks, last. A step that fails stops it, and a target that
# fails, once those beside it have ended, named with its log. dist/ changes
# only at the end, whole, so a release that stops leaves the one before as
# it was; its files are 0644 and its folders 0755, whatever the umask. It
# installs nothing.

cmake_minimum_required(VERSION 3.25)
get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
set(builds ${source}/build-release)
set(dist ${source}/dist)
set(partial ${source}/dist.partial)
set(previous ${source}/dist.previous)

# A release stopped between its last two renames left the one before here.
if(EXISTS ${previous} AND NOT EXISTS ${dist})
  file(RENAME ${previous} ${dist})
endif()
file(REMOVE_RECURSE ${partial} ${previous})

include(${source}/cmake/targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/tools.cmake)
tally_targets(targets)

# -DTALLY_TARGETS=amd64,windows releases only those of the targets, as a
# check that makes releases of its own does to keep within its time. Commas,
# not semicolons: every TALLY_ setting reaches the targets' configure as one
# argument.
if(DEFINED TALLY_TARGETS)
  string(REPLACE "," ";" chosen "${TALLY_TARGETS}")
  foreach(target IN LISTS chosen)
    if(NOT target IN_LIST targets)
      message(FATAL_ERROR "release: TALLY_TARGETS names '${target}', which is none of the targets: ${targets}")
    endif()
  endforeach()
  set(targets ${chosen})
endif()

# A release has its version and date in CHANGELOG.md; its Unreleased section
# makes a snapshot, and only when -DTALLY_SNAPSHOT=ON says so.
file(STRINGS ${source}/CHANGELOG.md newest REGEX "^## " LIMIT_COUNT 1)
set(snapshot OFF)
if(newest STREQUAL "## Unreleased")
  if(NOT TALLY_SNAPSHOT)
    message(FATAL_ERROR "release: nothing was built, since CHANGELOG.md's newest section is Unreleased: give it "
                        "the version and date of the release, or make a snapshot with -DTALLY_SNAPSHOT=ON")
  endif()
  set(snapshot ON)
  message(STATUS "release: a snapshot of what CHANGELOG.md has as Unreleased, not a release")
endif()

# A TALLY_PREVIOUS_SITE given is a copy of the published site; an empty
# one starts a site anew.
if(NOT DEFINED TALLY_PREVIOUS_SITE AND EXISTS ${dist})
  set(TALLY_PREVIOUS_SITE ${dist})
endif()
if(TALLY_PREVIOUS_SITE)
  get_filename_component(TALLY_PREVIOUS_SITE ${TALLY_PREVIOUS_SITE} ABSOLUTE)
endif()
if(TALLY_PREVIOUS_SITE AND NOT IS_DIRECTORY ${TALLY_PREVIOUS_SITE})
  message(FATAL_ERROR "release: nothing was built, since the previous site, ${TALLY_PREVIOUS_SITE}, is not a folder")
endif()

# Every TALLY_ variable given with -D; the settings for every target are
# those but the ones that only the release and the site take. A semicolon
# would split a setting into arguments of its own, so none may hold one.
set(site_only SIGNING_KEY PREVIOUS_SITE SNAPSHOT VALID_DAYS)
set(given "")
get_cmake_property(variables VARIABLES)
list(FILTER variables INCLUDE REGEX "^TALLY_")
foreach(variable IN LISTS variables)
  if("${${variable}}" MATCHES ";")
    message(FATAL_ERROR "release: nothing was built, since ${variable} holds a semicolon, which no setting may hold")
  endif()
  list(APPEND given "-D${variable}=${${variable}}")
endforeach()
set(settings ${given})
list(JOIN site_only "|" excluded)
list(FILTER settings EXCLUDE REGEX "^-DTALLY_(TARGETS|RELEASE_JOBS|${excluded})=")

# The release's own tools, the signing ones when there is a key;
set(tools ${tally_package_tools} ${tally_site_tools})
if(TALLY_SIGNING_KEY)
  list(APPEND tools ${tally_signing_tools})
endif()
tally_missing_tools(missing ${tools})
# and each target's compiler (this machine's where its file names none) and
# emulator (its program, before its arguments), with the Debian packages
# that its file says it needs. Targets that do not make the site's packages
# would stop the release only once all were built.
set(site_systems "")
foreach(target IN LISTS targets)
  tally_target_facts(${target} target)
  if(target_system STREQUAL "Linux" AND target_rpm_arch)
    list(APPEND site_systems Linux)
  elseif(target_system STREQUAL "Windows")
    list(APPEND site_systems Windows)
  endif()
  set(compiler ${target_compiler})
  if(NOT compiler)
    set(compiler c++)
  endif()
  list(JOIN target_packages " " packages)
  set(pairs ${compiler} "${packages}")
  if(target_emulator)
    list(GET target_emulator 0 emulator)
    list(APPEND pairs ${emulator} "${packages}")
  endif()
  tally_missing_tools(target_missing ${pairs})
  list(TRANSFORM target_missing APPEND ", for ${target}")
  list(APPEND missing ${target_missing})
endforeach()
if(NOT Linux IN_LIST site_systems OR NOT Windows IN_LIST site_systems)
  list(JOIN targets "," named)
  message(FATAL_ERROR "release: nothing was built, since the site is made of a Linux target's .deb and .rpm and of "
                      "the Windows .zip, and the targets given (${named}) do not make both")
endif()
if(missing)
  list(REMOVE_DUPLICATES missing)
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

# Runs one step in `dir`, its output shown as it comes; one that fails says
# what became of the release, `outcome`.
set(outcome "no release was made")
function(step target what dir)
  message(STATUS "release: ${target}: ${what}")
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "release: ${target}: ${what} failed (${ARGN}), so ${outcome}")
  endif()
endfunction()

# The processors that it may run on are those that nproc counts, which
# taskset or a container leaves it (TALLY_RELEASE_JOBS=1 makes the targets
# one after another); each target's build and suite take an even share of
# them, unless the environment gives CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL.
execute_process(COMMAND nproc OUTPUT_VARIABLE processors OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed
                ERROR_QUIET)
if(failed OR NOT processors MATCHES "^[1-9][0-9]*$")
  cmake_host_system_information(RESULT processors QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(jobs ${processors})
if(DEFINED TALLY_RELEASE_JOBS)
  if(NOT TALLY_RELEASE_JOBS MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "release: nothing was built, since TALLY_RELEASE_JOBS is '${TALLY_RELEASE_JOBS}', not a "
                        "number of targets to make at once")
  endif()
  set(jobs ${TALLY_RELEASE_JOBS})
endif()
list(LENGTH targets count)
if(jobs GREATER count)
  set(jobs ${count})
endif()
math(EXPR share "(${processors} + ${jobs} - 1) / ${jobs}")
foreach(level CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL)
  if(NOT DEFINED ENV{${level}})
    set(ENV{${level}} ${share})
  endif()
endforeach()

# Each target is a test of a CTest project of its own, which ctest runs
# -j N, the longest first once it has run them before. CMake writes such a
# project only from a configured one, so its arguments are quoted here as
# CMake quotes them: in double quotes, with \ " and $ escaped.
function(ctest_argument out word)
  string(REGEX REPLACE "([\\\"$])" "\\\\\\1" word "${word}")
  set(${out} "${${out}} \"${word}\"" PARENT_SCOPE)
endfunction()
set(tests "")
foreach(target IN LISTS targets)
  set(test "")
  ctest_argument(test ${CMAKE_COMMAND})
  ctest_argument(test -Dtarget=${target})
  ctest_argument(test "-Dsettings=${settings}")
  ctest_argument(test -P)
  ctest_argument(test ${CMAKE_CURRENT_LIST_DIR}/release-target.cmake)
  string(APPEND tests "add_test(${target}${test})\n")
endforeach()
set(schedule ${builds}/targets)
file(WRITE ${schedule}/CTestTestfile.cmake "${tests}")
message(STATUS "release: ${count} targets, ${jobs} at once, each building and testing with "
               "$ENV{CMAKE_BUILD_PARALLEL_LEVEL} and $ENV{CTEST_PARALLEL_LEVEL} jobs; each one's log in "
               "${builds}/NAME.log")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${schedule} -j ${jobs} --stop-on-failure
                        --output-on-failure --no-tests=error RESULT_VARIABLE failed)
# ctest names the targets that failed, and each one names its log and shows
# its end (release-target.cmake).
if(failed)
  message(FATAL_ERROR "release: no release was made, since targets failed (named above, each with its log's end)")
endif()

# The source tarball, tally-VERSION.tar.gz: what git tracks, made in the
# first target's build, listed in SHA256SUMS and so signed with it.
list(GET targets 0 first)
step(source "source tarball" ${builds}/${first} ${CMAKE_CPACK_COMMAND} --config CPackSourceConfig.cmake)

# The packages are what CPack put in each target's packages/ folder, made
# anew with it, each with its sum.
set(packages "")
foreach(target IN LISTS targets)
  file(GLOB made LIST_DIRECTORIES false ${builds}/${target}/packages/*)
  list(FILTER made EXCLUDE REGEX "\\.sha256$")
  if(NOT made)
    message(FATAL_ERROR "release: ${target}: CPack made no package in ${builds}/${target}/packages, so no release "
                        "was made")
  endif()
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
# The site, as site.cmake's opening comment says, then the usual modes; a
# snapshot only where CHANGELOG.md's newest section is Unreleased.
set(TALLY_SNAPSHOT ${snapshot})
set(site_settings "-DTALLY_SITE=${partial}")
foreach(setting IN ITEMS RELEASE_URL ${site_only})
  if(DEFINED TALLY_${setting})
    list(APPEND site_settings "-DTALLY_${setting}=${TALLY_${setting}}")
  endif()
endforeach()
step(site "repositories, manifests and signatures" ${source} ${CMAKE_COMMAND} ${site_settings} -P
     ${CMAKE_CURRENT_LIST_DIR}/site.cmake)
execute_process(COMMAND chmod -R u=rwX,go=rX ${partial} COMMAND_ERROR_IS_FATAL ANY)

if(EXISTS ${dist})
  file(RENAME ${dist} ${previous})
endif()
file(RENAME ${partial} ${dist})
file(REMOVE_RECURSE ${previous})
# The checks' build folder, made anew for the new dist/.
set(outcome "the release is in ${dist}, but its checks cannot run")
file(REMOVE_RECURSE ${builds}/checks)
step(checks configure ${source} ${CMAKE_COMMAND} -S ${source}/packaging/checks -B ${builds}/checks
     -DTALLY_DIST=${dist} ${given})
list(LENGTH gathered count)
message(STATUS "release: ${count} packages, a .sha256 file for each, SHA256SUMS and the site, in ${dist}")
