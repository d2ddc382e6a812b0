# Read by CPack once for each kind of package it makes, which sets no
# policies of its own.
cmake_policy(VERSION 3.25)

# The .deb takes Debian's copyright and changelog in the place of the
# licence file, the .rpm the licence where rpm distributions keep licences,
# and their files stand where they will be installed. An archive holds what
# a plain install does, in a folder named as it is.
set(component_DEB debian)
set(component_RPM rpm)
if(component_${CPACK_GENERATOR})
  set(CPACK_${CPACK_GENERATOR}_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program ${component_${CPACK_GENERATOR}})
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()

# The files' times are the release's date, so that the same sources give
# the same bytes, unless the builder sets its own, as reproducible builds do.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TALLY_RELEASE_EPOCH})
endif()
