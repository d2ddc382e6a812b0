# The newest release in CHANGELOG.md: its version, which must be project()'s,
# its date, and its notes. They give the manual page's date, the packages'
# file times and the Debian package's changelog, so that a new version has
# its date and notes in one place.
#
# Sets tally_release_date (YYYY-MM-DD), tally_release_epoch (its midnight,
# UTC, in seconds since 1970) and tally_debian_changelog (the entry in
# Debian's format, without the maintainer's line).

set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} lines)

set(entry "")
set(tally_debian_changelog "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    if(entry)
      break()
    endif()
    if(NOT line MATCHES "^## ([0-9.]+) - (([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]))$")
      message(FATAL_ERROR "CHANGELOG.md: a release begins '## VERSION - YYYY-MM-DD', not '${line}'")
    endif()
    set(entry ${CMAKE_MATCH_1})
    set(tally_release_date ${CMAKE_MATCH_2})
    set(year ${CMAKE_MATCH_3})
    math(EXPR month "${CMAKE_MATCH_4}") # no leading zero
    math(EXPR day "${CMAKE_MATCH_5}")
  elseif(entry)
    # "### Added" opens a group; its items, and their wrapped lines, are
    # indented under it.
    string(REPLACE "`" "" line "${line}")
    if(line MATCHES "^### (.*)")
      string(APPEND tally_debian_changelog "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^- (.*)")
      string(APPEND tally_debian_changelog "    - ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)")
      string(APPEND tally_debian_changelog "      ${CMAKE_MATCH_1}\n")
    endif()
  endif()
endforeach()
if(NOT entry STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is '${entry}', but the project's version is "
                      "${PROJECT_VERSION}: write its notes there first")
endif()

# Days since 1970-01-01 in the proleptic Gregorian calendar, counted from a
# year that begins in March, so that the leap day comes last.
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
math(EXPR tally_release_epoch "${days} * 86400")

# The date as Debian's changelog writes it: "Wed, 23 Dec 2026 00:00:00 +0000".
math(EXPR weekday "(${days} + 4) % 7")
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET weekday_names ${weekday} weekday)
math(EXPR month_index "${month} - 1")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${month_index} month_name)
string(SUBSTRING ${tally_release_date} 0 4 year_written)
set(tally_debian_date "${weekday}, ${day} ${month_name} ${year_written} 00:00:00 +0000")
