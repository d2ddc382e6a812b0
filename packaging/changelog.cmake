# The releases in CHANGELOG.md, newest first, each with its version, date and
# notes: the packages' changelogs carry them all, and the newest one's date
# gives the manual page's date and the packages' file times, so that a new
# version has its date and notes in one place. While the next release is
# made, an "## Unreleased" section may stand at the top: the project's version
# is then the next one, newer than every release below, and the packages
# name it a snapshot. Configure stops if the newest release, or the next
# version, is not the project's version.
#
# Sets tally_unreleased (TRUE when the top is Unreleased), tally_release_date
# (YYYY-MM-DD) and tally_release_epoch (its midnight, UTC, in seconds since
# 1970) of the newest entry, tally_changelog_versions (newest first) and,
# for each VERSION there, tally_changelog_date_VERSION (Debian's form) and
# tally_changelog_notes_VERSION (Debian's form of the notes).
# tally_debian_changelog(FILE CONTACT [REVISION]) writes Debian's changelog
# of them all, tally_rpm_changelog(OUT CONTACT RELEASE) sets OUT to rpm's.

set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} lines)

# Sets tally_changelog_date_VERSION to the time `seconds` since 1970 in
# Debian's form, "Wed, 23 Dec 2026 00:00:00 +0000", and `day_out` to its
# YYYY-MM-DD: string(TIMESTAMP) tells SOURCE_DATE_EPOCH's time, in English
# whatever the locale, and SOURCE_DATE_EPOCH is then as it was.
function(tally_dated version seconds day_out)
  set(given "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  string(TIMESTAMP tally_changelog_date_${version} "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP ${day_out} %Y-%m-%d UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
  if(NOT given STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${given}")
  endif()
  return(PROPAGATE tally_changelog_date_${version} ${day_out})
endfunction()

set(tally_unreleased FALSE)
set(tally_changelog_versions "")
set(newest_released "")
set(entry "")
foreach(line IN LISTS lines)
  if(line STREQUAL "## Unreleased")
    if(tally_changelog_versions)
      message(FATAL_ERROR "CHANGELOG.md: '## Unreleased' belongs at the top, above every release")
    endif()
    set(tally_unreleased TRUE)
    set(entry ${PROJECT_VERSION})
    set(tally_changelog_notes_${entry} "  * Snapshot: not released yet.\n")
    list(APPEND tally_changelog_versions ${entry})
  elseif(line MATCHES "^## ([0-9][0-9.]*) - (([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]))$")
    set(entry ${CMAKE_MATCH_1})
    set(day ${CMAKE_MATCH_2})
    # Its midnight, UTC, in seconds since 1970, which counts every day as
    # 86400: the Julian day number less 1 January 1970's, counted by the
    # Gregorian calendar from March of 4801 BC, with January and February as
    # months of the year before, so that a leap day ends a year.
    math(EXPR early "(14 - ${CMAKE_MATCH_4}) / 12")
    math(EXPR years "${CMAKE_MATCH_3} + 4800 - ${early}")
    math(EXPR epoch "(${CMAKE_MATCH_5} + (153 * (${CMAKE_MATCH_4} + 12 * ${early} - 3) + 2) / 5 + 365 * ${years}
                      + ${years} / 4 - ${years} / 100 + ${years} / 400 - 2472633) * 86400")
    tally_dated(${entry} ${epoch} again)
    if(NOT again STREQUAL day)
      message(FATAL_ERROR "CHANGELOG.md: release ${entry} is dated ${day}, which is no day")
    elseif(tally_unreleased AND NOT entry VERSION_LESS PROJECT_VERSION)
      message(FATAL_ERROR "CHANGELOG.md has an Unreleased section, but the project's version, ${PROJECT_VERSION}, "
                          "is not newer than its release ${entry}: set the next version in CMakeLists.txt")
    endif()
    # Newest first: each release is older than the one above it.
    if(NOT newest_released)
      set(newest_released ${entry})
      set(tally_release_date ${day})
      set(tally_release_epoch ${epoch})
    elseif(NOT entry VERSION_LESS last_released)
      message(FATAL_ERROR "CHANGELOG.md: release ${entry} stands below ${last_released}, which is not newer")
    endif()
    set(last_released ${entry})
    set(tally_changelog_notes_${entry} "")
    list(APPEND tally_changelog_versions ${entry})
  elseif(line MATCHES "^## ")
    message(FATAL_ERROR "CHANGELOG.md: a release begins '## VERSION - YYYY-MM-DD' (or '## Unreleased' above "
                        "them all, for the next one), not '${line}'")
  elseif(entry)
    # "### Added" opens a group; its items, and their wrapped lines, are
    # indented under it.
    string(REPLACE "`" "" line "${line}")
    if(line MATCHES "^### (.*)")
      string(APPEND tally_changelog_notes_${entry} "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^- (.*)")
      string(APPEND tally_changelog_notes_${entry} "    - ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)")
      string(APPEND tally_changelog_notes_${entry} "      ${CMAKE_MATCH_1}\n")
    endif()
  endif()
endforeach()
if(NOT tally_unreleased AND NOT newest_released STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is '${newest_released}', but the project's version is "
                      "${PROJECT_VERSION}: write its notes there first")
endif()

# A snapshot is dated by its commit (or SOURCE_DATE_EPOCH), and after the
# release before it: the same sources give the same packages, and Debian's
# changelog dates each entry after the one below it.
if(tally_unreleased)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch)
    find_package(Git QUIET)
    if(GIT_EXECUTABLE)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    string(TIMESTAMP epoch "%s" UTC)
  endif()
  # Its day's midnight.
  math(EXPR epoch "${epoch} / 86400 * 86400")
  if(newest_released)
    math(EXPR next_day "${tally_release_epoch} + 86400")
    if(epoch LESS next_day)
      set(epoch ${next_day})
    endif()
  endif()
  set(tally_release_epoch ${epoch})
  tally_dated(${PROJECT_VERSION} ${epoch} tally_release_date)
endif()

# Each version followed by the revision where one is given ("-1" for a
# package built from the source tarball); file(CONFIGURE) writes the file
# only when it changes, so that a configure does not make the packages
# again. An empty line between each two entries, none before the first.
function(tally_debian_changelog file contact)
  set(text "")
  foreach(version IN LISTS tally_changelog_versions)
    set(distribution unstable)
    if(tally_unreleased AND version STREQUAL PROJECT_VERSION)
      set(distribution UNRELEASED)
    endif()
    string(APPEND text "\ntally (${version}${ARGV2}) ${distribution}; urgency=medium\n\n"
                       "${tally_changelog_notes_${version}}\n -- ${contact}  ${tally_changelog_date_${version}}\n")
  endforeach()
  string(SUBSTRING "${text}" 1 -1 text)
  file(CONFIGURE OUTPUT ${file} CONTENT "@text@" @ONLY)
endfunction()

# Each version as VERSION-RELEASE, an empty line between each two entries;
# a % of the contact's is %%, which rpm does not take for a macro.
function(tally_rpm_changelog out contact release)
  string(REPLACE "%" "%%" contact "${contact}")
  set(text "")
  foreach(version IN LISTS tally_changelog_versions)
    string(REGEX REPLACE "^([A-Z][a-z]+), 0?([0-9]+) ([A-Z][a-z]+) ([0-9]+) .*" "\\1 \\3 \\2 \\4" date
                         "${tally_changelog_date_${version}}")
    # Debian's notes two spaces less indented, each group an item too.
    string(REPLACE "\n  " "\n" notes "\n${tally_changelog_notes_${version}}")
    string(REPLACE "\n* " "\n- " notes "${notes}")
    string(APPEND text "\n* ${date} ${contact} - ${version}-${release}${notes}")
  endforeach()
  string(SUBSTRING "${text}" 1 -1 text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
