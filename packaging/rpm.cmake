# The .rpm, for the processors that rpm-based distributions run, named and
# labelled by rpm's name for the architecture: tally-VERSION-1.ARCH.rpm. It
# holds what the .deb holds, where those distributions keep it: the README
# as documentation, the licence in /usr/share/licenses/tally. Included from
# CMakeLists.txt here, with `system`, the target's facts and the changelog
# known.

# The package names it as the project's own.
set(TALLY_RELEASE_URL "${tally_default_url}" CACHE STRING "The address that the release's dist/ is served at")

# A target that no rpm distribution runs any more has no rpm_arch.
find_program(TALLY_RPMBUILD rpmbuild)
if(NOT (system STREQUAL "linux" AND tally_rpm_arch AND TALLY_RPMBUILD) OR tally_dynamic_cross)
  return()
endif()

list(APPEND CPACK_GENERATOR RPM)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${tally_rpm_arch})
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE ${tally_license})
set(CPACK_RPM_PACKAGE_GROUP Applications/Text)
string(REGEX REPLACE "/+$" "" CPACK_RPM_PACKAGE_URL "${TALLY_RELEASE_URL}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# A static tally needs nothing of the system. rpm reads a static-pie one's
# dynamic section as a dynamic program's and would have it require the
# loader, rtld(GNU_HASH), which it never asks for.
if(tally_static)
  set(CPACK_RPM_PACKAGE_AUTOREQ OFF)
endif()
# Never installed under another prefix; only the rpm generator reads this.
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_COMPRESSION_TYPE xz)
# The folders that the system's own packages own stay theirs.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1 /usr/share/licenses)
set(CPACK_RPM_USER_FILELIST "%doc /usr/share/doc/tally/README.md" "%license /usr/share/licenses/tally/LICENSE")
if(tally_notices)
  list(APPEND CPACK_RPM_USER_FILELIST "%license /usr/share/doc/tally/NOTICES")
endif()
# rpm reads a \ of the packager's as an escape and a % as a macro: \\ and
# %% stand for them.
string(REPLACE "\\" "\\\\" packager "${CPACK_PACKAGE_CONTACT}")
string(REPLACE "%" "%%" packager "${packager}")
# rpm's own strip step runs this machine's strip, which cannot read another
# processor's binary: pre-build.cmake strips with the target's own instead.
# The same sources give the same bytes with these, which Debian's rpm leaves
# off; and the package holds no build-id links that the .deb lacks.
set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define packager ${packager}
%define _build_id_links none")

# Every version in the changelog, newest first, from CMakeLists.txt here.
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/tally COMPONENT rpm
        EXCLUDE_FROM_ALL)
