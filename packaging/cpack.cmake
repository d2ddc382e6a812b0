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
