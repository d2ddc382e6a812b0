# What a static tally embeds of other packages, the C and C++ runtimes (and
# on Windows MinGW-w64's): tally's own link, with its options, traced once;
# the Debian packages that own the files it read give their copyright files
# to NOTICES and their sources to the .deb's Built-Using. Without a linker
# trace or dpkg nothing is known: no NOTICES, and configure says so.
#
# Sets tally_notices (the file, or empty) and tally_built_using.

set(tally_notices "")
set(tally_built_using "")
find_program(TALLY_DPKG_QUERY dpkg-query)
if(NOT tally_static)
  return()
elseif(NOT TALLY_DPKG_QUERY)
  message(STATUS "No dpkg here: the packages carry no notices of what tally embeds")
  return()
endif()

try_compile(traced ${CMAKE_CURRENT_BINARY_DIR}/trace SOURCES ${PROJECT_SOURCE_DIR}/src/tally.cpp
            COMPILE_DEFINITIONS -DTALLY_PIECE=${TALLY_PIECE} ${tally_compile_options} CXX_STANDARD 17
            LINK_OPTIONS ${tally_link_options} -Wl,--trace OUTPUT_VARIABLE trace)
string(REGEX MATCHALL "/[^ \t\n()]+\\.(a|o|lib)" inputs "${trace}")
list(FILTER inputs EXCLUDE REGEX "/CMakeFiles/")
set(files "")
foreach(input IN LISTS inputs)
  cmake_path(NORMAL_PATH input)
  if(EXISTS ${input})
    list(APPEND files ${input})
  endif()
endforeach()
if(NOT traced OR NOT files)
  message(STATUS "The link could not be traced: the packages carry no notices of what tally embeds")
  return()
endif()

# dpkg-query -S answers "package[:arch]: path" for each file that a package
# owns.
execute_process(COMMAND ${TALLY_DPKG_QUERY} -S ${files} OUTPUT_VARIABLE owners ERROR_QUIET)
string(REGEX MATCHALL "(^|\n)[^:\n]+" owners "${owners}")
list(TRANSFORM owners STRIP)
list(SORT owners)
list(REMOVE_DUPLICATES owners)

set(notices "tally embeds, linked statically, code from these packages of the system that it was built on.\n")
set(sources "")
foreach(owner IN LISTS owners)
  # A CMake list: no version or package name holds a semicolon.
  execute_process(COMMAND ${TALLY_DPKG_QUERY} -W "-f=\${Version};\${source:Package};\${source:Version}" ${owner}
                  OUTPUT_VARIABLE fields OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(POP_FRONT fields version source source_version)
  list(APPEND sources "${source} (= ${source_version})")
  set(copyright "(Its copyright file was not installed where this tally was built.)\n")
  if(EXISTS /usr/share/doc/${owner}/copyright)
    file(READ /usr/share/doc/${owner}/copyright copyright)
  else()
    message(WARNING "${owner} has no copyright file here: NOTICES lacks its notice")
  endif()
  string(APPEND notices "\n==> ${owner} ${version}, from the source package ${source} <==\n\n${copyright}")
endforeach()
list(SORT sources)
list(REMOVE_DUPLICATES sources)
list(JOIN sources ", " tally_built_using)
set(tally_notices ${CMAKE_CURRENT_BINARY_DIR}/NOTICES)
# Written anew only when it changes, so that a configure does not repack.
file(CONFIGURE OUTPUT ${tally_notices} CONTENT "@notices@" @ONLY)
message(STATUS "tally embeds code of ${owners}")
