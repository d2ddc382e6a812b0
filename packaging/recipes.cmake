# The distributions' recipes, made from their files under packaging/ with
# what changes from release to release filled in from the sources that it
# runs in: the version (CMakeLists.txt), the release notes (CHANGELOG.md),
# the release's address (TALLY_RELEASE_URL, the release's default unless
# given) and, for Arch, the sum of the source tarball. Run from the top of
# the unpacked source tarball:
#
#   cmake -P packaging/recipes.cmake debian          # debian/, from packaging/debian/
#   cmake -P packaging/recipes.cmake fedora FOLDER   # FOLDER/tally.spec
#   cmake -P packaging/recipes.cmake arch FOLDER     # FOLDER/PKGBUILD, for FOLDER/tally-VERSION.tar.gz
#
# Debian's changelog gives dpkg-buildpackage the version, each release's
# entry as VERSION-1; its copyright file is the one that CMake's own .deb
# carries. The changelogs are signed by the Maintainer of
# packaging/debian/control, the one place that names who packages the
# recipes.

cmake_minimum_required(VERSION 3.25)
get_filename_component(PROJECT_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
include(${CMAKE_CURRENT_LIST_DIR}/defaults.cmake)
tally_source_version(PROJECT_VERSION)
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/control maintainer REGEX "^Maintainer: ")
string(REGEX REPLACE "^Maintainer: " "" maintainer "${maintainer}")

set(tally_url "${tally_default_url}")
if(DEFINED TALLY_RELEASE_URL)
  set(tally_url "${TALLY_RELEASE_URL}")
endif()
string(REGEX REPLACE "/+$" "" tally_url "${tally_url}")
set(tally_version ${PROJECT_VERSION})

set(recipe "${CMAKE_ARGV3}")
if(CMAKE_ARGV4)
  get_filename_component(folder "${CMAKE_ARGV4}" ABSOLUTE)
endif()
if(recipe STREQUAL "debian")
  set(debian ${PROJECT_SOURCE_DIR}/debian)
  file(REMOVE_RECURSE ${debian})
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/debian/ DESTINATION ${debian})
  tally_debian_changelog(${debian}/changelog "${maintainer}" -1)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${debian}/copyright @ONLY)
elseif(recipe STREQUAL "fedora" AND folder)
  tally_rpm_changelog(tally_changelog "${maintainer}" 1)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/fedora/tally.spec.in ${folder}/tally.spec @ONLY)
elseif(recipe STREQUAL "arch" AND folder)
  set(tarball ${folder}/tally-${tally_version}.tar.gz)
  if(NOT EXISTS ${tarball})
    message(FATAL_ERROR "${tarball} is not there: the PKGBUILD gives its sum")
  endif()
  file(SHA256 ${tarball} tally_sha256)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/arch/PKGBUILD.in ${folder}/PKGBUILD @ONLY)
else()
  message(FATAL_ERROR "Give the recipe: cmake -P packaging/recipes.cmake debian, fedora FOLDER or arch FOLDER")
endif()
