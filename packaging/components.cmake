# Read by CPack once for each kind of package. The .deb takes Debian's
# copyright and changelog in the place of the licence file, and its files
# stand where they will be installed; an archive unpacks into a folder named
# as it is.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL program debian)
else()
  set(CPACK_COMPONENTS_ALL program licence)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
