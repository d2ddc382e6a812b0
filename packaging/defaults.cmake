# The project's names, kept in defaults.json for the shell and Python too:
# tally_NAME, and tally_default_NAME for the release's settings where its
# publisher gives none. The project answers for the packages, not a person;
# the site's address and where the sources are kept (the Debian recipe's Vcs
# fields and upstream metadata) are placeholders until the publisher sets
# ones that reach the project. winget's identifier is PUBLISHER.NAME, whose
# publisher part also names the manifests' folder; the licence is its SPDX
# identifier, as every package's metadata names it.
set(tally_defaults ${CMAKE_CURRENT_LIST_DIR}/defaults.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tally_defaults})
file(READ ${tally_defaults} tally_defaults)
foreach(tally_name IN ITEMS maintainer url vcs_git vcs_browser)
  string(JSON tally_default_${tally_name} GET "${tally_defaults}" ${tally_name})
endforeach()
foreach(tally_name IN ITEMS publisher winget_publisher winget_name license)
  string(JSON tally_${tally_name} GET "${tally_defaults}" ${tally_name})
endforeach()

# Sets `out` to the summary and `long_out` to description.txt, the
# packages' long description.
function(tally_descriptions out long_out)
  string(JSON summary GET "${tally_defaults}" summary)
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/description.txt long)
  string(STRIP "${long}" long)
  set(${out} "${summary}" PARENT_SCOPE)
  set(${long_out} "${long}" PARENT_SCOPE)
endfunction()
