# The release's settings where its publisher gives none: the project answers
# for the packages, not a person, and the site's address is a placeholder
# until the publisher sets the one that reaches the project.
set(tally_default_maintainer "The tally project <tally@example.org>")
set(tally_default_url "https://example.org/tally")

# Who publishes tally, as the packages' vendor and winget's manifests name
# it, and winget's identifier for the package, PUBLISHER.NAME, whose
# publisher part also names the manifests' folder.
set(tally_publisher "The tally authors")
set(tally_winget_publisher TallyAuthors)
set(tally_winget_name Tally)
# The licence, by its SPDX identifier, as every package's metadata names it.
set(tally_license MIT)

# The top CMakeLists.txt's project() line, which gives the version and the
# one-line description, for the scripts that read the source tree outside a
# build of it.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt tally_project REGEX "^project\\(tally VERSION ")

# Sets `out` to the version that it gives.
function(tally_source_version out)
  string(REGEX REPLACE "^project\\(tally VERSION ([0-9.]+) .*" "\\1" version "${tally_project}")
  set(${out} ${version} PARENT_SCOPE)
endfunction()

# Sets `out` to the one-line description that it gives, and `long_out` to
# the packages' long description, packaging/description.txt.
function(tally_descriptions out long_out)
  string(REGEX REPLACE ".* DESCRIPTION \"([^\"]*)\".*" "\\1" summary "${tally_project}")
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/description.txt long)
  string(STRIP "${long}" long)
  set(${out} "${summary}" PARENT_SCOPE)
  set(${long_out} "${long}" PARENT_SCOPE)
endfunction()

# Sets `out` to `text` as Debian's control files hold a long text: each
# line indented by a space, an empty one a dot (twice over, for empty lines
# that follow one another).
function(tally_debian_text out text)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets `out` to the fingerprints that KEYS lists, upper case and without
# spaces, and `file_out` to its path: the keys that users compare a
# signature's with.
function(tally_listed_keys out file_out)
  get_filename_component(keys ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../KEYS ABSOLUTE)
  set(listed "")
  if(EXISTS ${keys})
    file(STRINGS ${keys} listed REGEX "^ *[0-9A-Fa-f][0-9A-Fa-f ]*$")
    list(TRANSFORM listed REPLACE " " "")
    list(TRANSFORM listed TOUPPER)
  endif()
  set(${out} ${listed} PARENT_SCOPE)
  set(${file_out} ${keys} PARENT_SCOPE)
endfunction()

# Where the sources are kept, as the Debian recipe's Vcs fields and upstream
# metadata name them (TALLY_VCS_GIT, TALLY_VCS_BROWSER).
set(tally_default_vcs_git "https://example.org/tally/tally.git")
set(tally_default_vcs_browser "https://example.org/tally/tally")
