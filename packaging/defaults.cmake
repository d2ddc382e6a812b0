# The release's settings where its publisher gives none: the project answers
# for the packages, not a person, and the site's address is a placeholder
# until the publisher sets the one that reaches the project.
set(tally_default_maintainer "The tally project <tally@example.org>")
set(tally_default_url "https://example.org/tally")

# Sets `out` to the version that the top CMakeLists.txt gives, for the
# scripts that read the source tree outside a build of it.
function(tally_source_version out)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../CMakeLists.txt line REGEX "^project\\(tally VERSION ")
  string(REGEX REPLACE "^project\\(tally VERSION ([0-9.]+) .*" "\\1" version "${line}")
  set(${out} ${version} PARENT_SCOPE)
endfunction()
