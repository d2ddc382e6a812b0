# Read by CPack once for each kind of package it makes, which sets no
# policies of its own.
cmake_policy(VERSION 3.25)

# The .deb takes Debian's copyright and changelog in the place of the
# licence file, and its files stand where they will be installed. An
# archive holds what a plain install does, in a folder named as it is.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program debian)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()
# The .rpm takes the licence where rpm distributions keep licences.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_RPM_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program rpm)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()

# The files' times are the release's date, so that the same sources give
# the same packages byte for byte, unless whoever builds them says
# otherwise, as reproducible builds do.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TALLY_RELEASE_EPOCH})
endif()

# The source package, the one made from a tree rather than from this build,
# holds only what git tracks. Everything else in the tree, build folders
# whatever their names, and a worktree's .git file, which points into the
# builder's machine, stays out, and pre-build.cmake gives each file git's
# mode. Where git cannot say (no checkout, or one that another user owns),
# the patterns of the build stand, and every file is 0644.
set(CPACK_TALLY_EXECUTABLES "")
if(CPACK_INSTALLED_DIRECTORIES AND CPACK_TALLY_GIT)
  set(git ${CPACK_TALLY_GIT} -c core.quotePath=false ls-files)
  execute_process(COMMAND ${git} --others --directory WORKING_DIRECTORY ${CPACK_TALLY_SOURCE_DIR}
                  OUTPUT_VARIABLE untracked RESULT_VARIABLE failed ERROR_QUIET)
  execute_process(COMMAND ${git} --stage WORKING_DIRECTORY ${CPACK_TALLY_SOURCE_DIR} OUTPUT_VARIABLE tracked
                  RESULT_VARIABLE failed_too ERROR_QUIET)
  if(NOT failed AND NOT failed_too)
    string(REPLACE "\n" ";" untracked "${untracked}")
    foreach(entry IN LISTS untracked)
      string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" entry "${entry}")
      if(NOT entry MATCHES "/$")
        string(APPEND entry "$")
      endif()
      list(APPEND CPACK_IGNORE_FILES "^${CPACK_TALLY_SOURCE_PATTERN}/${entry}")
    endforeach()
    # "MODE OBJECT STAGE<tab>PATH" for each tracked file.
    string(REPLACE "\n" ";" tracked "${tracked}")
    foreach(entry IN LISTS tracked)
      if(entry MATCHES "^100755 [^\t]*\t(.*)")
        list(APPEND CPACK_TALLY_EXECUTABLES "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
endif()
