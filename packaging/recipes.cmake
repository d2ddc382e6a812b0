# The distributions' recipes, made from their files under packaging/ with
# what they share with the release filled in from the one place that says
# it: the version (CMakeLists.txt), the release notes (CHANGELOG.md), the
# descriptions, and from defaults.json the licence and, unless given, the
# maintainer (TALLY_MAINTAINER), the release's address, also the Debian
# recipe's Homepage (TALLY_RELEASE_URL), and where the sources are kept
# (TALLY_VCS_GIT, TALLY_VCS_BROWSER); for Arch, the source tarball's sum.
# Run from the top of the unpacked source tarball:
#
#   cmake -P packaging/recipes.cmake debian          # debian/, from packaging/debian/
#   cmake -P packaging/recipes.cmake fedora FOLDER   # FOLDER/tally.spec
#   cmake -P packaging/recipes.cmake arch FOLDER     # FOLDER/PKGBUILD, for FOLDER/tally-VERSION.tar.gz
#
# Debian's changelog gives dpkg-buildpackage the version, each release's
# entry as VERSION-1; the first upload's lintian override stands in the
# first version alone, where lintian would otherwise call it unused. Its
# watch file checks each tarball's signature with
# debian/upstream/signing-key.asc, which -DTALLY_UPSTREAM_KEY=FILE gives
# (the site's signing-key.asc, say): taken only where KEYS lists its
# fingerprint. Without it the watch file checks none, since lintian calls a
# check without its key an error.

cmake_minimum_required(VERSION 3.25)
get_filename_component(PROJECT_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
include(${CMAKE_CURRENT_LIST_DIR}/defaults.cmake)
tally_source_version(PROJECT_VERSION)
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
tally_descriptions(tally_summary tally_long)

# A setting where given, else its default.
macro(tally_setting name setting)
  set(tally_${name} "${${setting}}")
  if(tally_${name} STREQUAL "")
    set(tally_${name} "${tally_default_${name}}")
  endif()
endmacro()
tally_setting(maintainer TALLY_MAINTAINER)
tally_setting(url TALLY_RELEASE_URL)
tally_setting(vcs_git TALLY_VCS_GIT)
tally_setting(vcs_browser TALLY_VCS_BROWSER)
string(REGEX REPLACE "/+$" "" tally_url "${tally_url}")

# The recipe and its folder: the words after the script's name, which -D
# settings may stand before.
foreach(at RANGE ${CMAKE_ARGC})
  if(CMAKE_ARGV${at} STREQUAL "-P")
    math(EXPR recipe_at "${at} + 2")
    math(EXPR folder_at "${at} + 3")
  endif()
endforeach()
set(recipe "${CMAKE_ARGV${recipe_at}}")
set(folder "${CMAKE_ARGV${folder_at}}")
if(recipe STREQUAL "debian")
  set(folder ${PROJECT_SOURCE_DIR}/debian)
  file(REMOVE_RECURSE ${folder})
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/debian/ DESTINATION ${folder} PATTERN "*.in" EXCLUDE)
  tally_debian_changelog(${folder}/changelog "${tally_maintainer}" -1)
  if(tally_changelog_versions MATCHES ";")
    file(REMOVE ${folder}/tally.lintian-overrides)
  endif()
  # Debian's synopses start in lower case, being a phrase, not a sentence.
  string(SUBSTRING "${tally_summary}" 0 1 first)
  string(TOLOWER "${first}" first)
  string(SUBSTRING "${tally_summary}" 1 -1 rest)
  set(tally_summary_debian "${first}${rest}")
  tally_debian_text(tally_long_debian "${tally_long}")
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(STRIP "${licence}" licence)
  tally_debian_text(tally_license_text "${licence}")
  string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)" tally_copyright "${licence}")
  set(tally_copyright "${CMAKE_MATCH_1}")
  # debian/watch, with the key where given (see the top).
  string(CONCAT tally_watch_note "# No upstream key was given (KEYS lists none yet): no signature is checked, since\n"
                "# lintian calls a signature check without debian/upstream/signing-key.asc an error.\n")
  set(tally_watch_opts "")
  if(TALLY_UPSTREAM_KEY)
    tally_listed_keys(listed keys_file)
    execute_process(COMMAND gpg --batch --with-colons --show-keys ${TALLY_UPSTREAM_KEY} OUTPUT_VARIABLE keys
                    RESULT_VARIABLE failed)
    string(REGEX MATCH "\nfpr:+([0-9A-F]+):" fpr "\n${keys}")
    if(failed OR NOT CMAKE_MATCH_1 IN_LIST listed)
      message(FATAL_ERROR "gpg reads no key in ${TALLY_UPSTREAM_KEY} that ${keys_file} lists ('${CMAKE_MATCH_1}')")
    endif()
    configure_file(${TALLY_UPSTREAM_KEY} ${folder}/upstream/signing-key.asc COPYONLY NO_SOURCE_PERMISSIONS)
    set(tally_watch_note "# Each tarball's detached signature, checked with debian/upstream/signing-key.asc.\n")
    set(tally_watch_opts "opts=\"pgpsigurlmangle=s/$/.asc/\" ")
  endif()
elseif(recipe STREQUAL "fedora" AND folder)
  tally_rpm_changelog(tally_changelog "${tally_maintainer}" 1)
elseif(recipe STREQUAL "arch" AND folder)
  set(tarball ${folder}/tally-${PROJECT_VERSION}.tar.gz)
  if(NOT EXISTS ${tarball})
    message(FATAL_ERROR "${tarball} is not there: the PKGBUILD gives its sum")
  endif()
  file(SHA256 ${tarball} tally_sha256)
else()
  message(FATAL_ERROR "Give the recipe: cmake -P packaging/recipes.cmake debian, fedora FOLDER or arch FOLDER")
endif()

# Each template of the recipe, packaging/RECIPE/**.in, written into its
# folder without the .in.
file(GLOB_RECURSE templates RELATIVE ${CMAKE_CURRENT_LIST_DIR}/${recipe} ${CMAKE_CURRENT_LIST_DIR}/${recipe}/*.in)
foreach(template IN LISTS templates)
  string(REGEX REPLACE "\\.in$" "" file ${template})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${recipe}/${template} ${folder}/${file} @ONLY NO_SOURCE_PERMISSIONS)
endforeach()
