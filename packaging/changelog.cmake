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
# 1970) of the newest entry, tally_debian_date (that date as Debian writes
# it), tally_changelog_versions (newest first) and, for each VERSION there,
# tally_changelog_date_VERSION (Debian's form) and tally_changelog_notes_VERSION
# (Debian's form of the notes). tally_debian_changelog(FILE CONTACT) writes
# Debian's changelog of them all.

set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} lines)

set(tally_unreleased FALSE)
set(tally_changelog_versions "")
set(newest_released "")
set(entry "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    if(line STREQUAL "## Unreleased")
      if(tally_changelog_versions)
        message(FATAL_ERROR "CHANGELOG.md: '## Unreleased' belongs at the top, above every release")
      endif()
      set(tally_unreleased TRUE)
      set(entry ${PROJECT_VERSION})
      set(tally_changelog_notes_${entry} "  * Snapshot: not released yet.\n")
    elseif(line MATCHES "^## ([0-9][0-9.]*) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
      set(entry ${CMAKE_MATCH_1})
      set(iso_${entry} ${CMAKE_MATCH_2})
      if(tally_unreleased AND NOT entry VERSION_LESS PROJECT_VERSION)
        message(FATAL_ERROR "CHANGELOG.md has an Unreleased section, but the project's version, ${PROJECT_VERSION}, "
                            "is not newer than its release ${entry}: set the next version in CMakeLists.txt")
      endif()
      if(entry IN_LIST tally_changelog_versions)
        message(FATAL_ERROR "CHANGELOG.md: release ${entry} has two entries")
      endif()
      # Newest first: each release is older than the one above it.
      if(newest_released AND NOT entry VERSION_LESS last_released)
        message(FATAL_ERROR "CHANGELOG.md: release ${entry} stands below ${last_released}, which is not newer")
      endif()
      if(NOT newest_released)
        set(newest_released ${entry})
      endif()
      set(last_released ${entry})
      set(tally_changelog_notes_${entry} "")
    else()
      message(FATAL_ERROR "CHANGELOG.md: a release begins '## VERSION - YYYY-MM-DD' (or '## Unreleased' above "
                          "them all, for the next one), not '${line}'")
    endif()
    list(APPEND tally_changelog_versions ${entry})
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

# Days since 1970-01-01 of a YYYY-MM-DD date, in the proleptic Gregorian
# calendar, counted from a year that begins in March, so that the leap day
# comes last; and the date as Debian's changelog writes it, "Wed, 23 Dec
# 2026 00:00:00 +0000" (not strftime's, which follows the locale).
function(tally_date iso out_days out_debian)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" parts "${iso}")
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "${CMAKE_MATCH_2}") # no leading zero
  math(EXPR day "${CMAKE_MATCH_3}")
  set(year_written ${year})
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR from_march "${month} + 9")
  else()
    math(EXPR from_march "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR of_era "${year} - ${era} * 400")
  math(EXPR of_year "(153 * ${from_march} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era} * 146097 + ${of_era} * 365 + ${of_era} / 4 - ${of_era} / 100 + ${of_year} - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
  list(GET weekday_names ${weekday} weekday)
  math(EXPR month_index "${month} - 1")
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET month_names ${month_index} month_name)
  set(${out_days} ${days} PARENT_SCOPE)
  set(${out_debian} "${weekday}, ${day} ${month_name} ${year_written} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# A YYYY-MM-DD date from seconds since 1970.
function(tally_iso epoch out)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP iso "%Y-%m-%d" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} ${iso} PARENT_SCOPE)
endfunction()

foreach(version IN LISTS tally_changelog_versions)
  if(DEFINED iso_${version})
    tally_date(${iso_${version}} days_${version} tally_changelog_date_${version})
  endif()
endforeach()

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
  tally_iso(${epoch} iso)
  tally_date(${iso} days debian)
  if(newest_released AND days LESS_EQUAL days_${newest_released})
    math(EXPR epoch "(${days_${newest_released}} + 1) * 86400")
    tally_iso(${epoch} iso)
    tally_date(${iso} days debian)
  endif()
  set(iso_${PROJECT_VERSION} ${iso})
  set(days_${PROJECT_VERSION} ${days})
  set(tally_changelog_date_${PROJECT_VERSION} "${debian}")
endif()

list(GET tally_changelog_versions 0 newest)
set(tally_release_date ${iso_${newest}})
math(EXPR tally_release_epoch "${days_${newest}} * 86400")
set(tally_debian_date "${tally_changelog_date_${newest}}")

# Debian's changelog, one entry of changelog.in for each version, newest
# first, each version followed by `revision` where one is given ("-1" for a
# package built from the source tarball); the file is written only when it
# changes.
function(tally_debian_changelog file contact)
  set(tally_entry_revision "${ARGV2}")
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/changelog.in template)
  set(text "")
  foreach(tally_entry_version IN LISTS tally_changelog_versions)
    set(tally_entry_distribution unstable)
    if(tally_unreleased AND tally_entry_version STREQUAL PROJECT_VERSION)
      set(tally_entry_distribution UNRELEASED)
    endif()
    set(tally_entry_notes "${tally_changelog_notes_${tally_entry_version}}")
    set(tally_entry_date "${tally_changelog_date_${tally_entry_version}}")
    set(tally_entry_contact "${contact}")
    string(CONFIGURE "${template}" entry @ONLY)
    if(text)
      string(APPEND text "\n")
    endif()
    string(APPEND text "${entry}")
  endforeach()
  tally_write_changed(${file} "${text}")
endfunction()

# Sets `out` to rpm's changelog, each version newest first as
# VERSION-RELEASE.
function(tally_rpm_changelog out contact release)
  set(text "")
  foreach(version IN LISTS tally_changelog_versions)
    string(REGEX REPLACE "^([A-Z][a-z]+), ([0-9]+) ([A-Z][a-z]+) ([0-9]+) .*" "\\1 \\3 \\2 \\4" date
                         "${tally_changelog_date_${version}}")
    # Each pattern begins at a line end: CMake tries a leading ^ again after
    # every match.
    string(REGEX REPLACE "\n  \\* " "\n- " notes "\n${tally_changelog_notes_${version}}")
    string(REPLACE "\n  " "\n" notes "${notes}")
    if(text)
      string(APPEND text "\n")
    endif()
    string(APPEND text "* ${date} ${contact} - ${version}-${release}${notes}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes `text` to `file` only where it differs from what is there, so that a
# configure does not make the packages again.
function(tally_write_changed file text)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()
