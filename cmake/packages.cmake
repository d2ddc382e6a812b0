# Prints, on one line, sorted and each once, every Debian package that the
# builds, the release and its checks need, for CI's install step:
#
#   apt-get install -y $(cmake -P cmake/packages.cmake)
#
# They are what any build and its suite need here, the packages that each
# toolchain file named by a configure preset lists (every target's, and
# those of the other builds), the release's tools' (packaging/tools.cmake)
# and its checks' (packaging/checks/tools.cmake), and CI's own tools (below).
# It reads files only, so it runs before anything is installed but CMake.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

# CMake itself, the compiler of this machine, gzip for the manual page and
# GoogleTest for the suite.
set(packages cmake g++ gzip libgtest-dev)

file(READ ${tally_source_dir}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${i} name)
  tally_toolchain_of(${name} file)
  if(file)
    tally_target_facts(${name} preset)
    list(APPEND packages ${preset_packages})
  endif()
endforeach()

# The programs that CI itself runs, beside the builds, the release and its
# checks, each with the Debian package that has it: the C++ format's check
# and the shell's.
set(ci_tools
    clang-format clang-format
    shellcheck shellcheck)

# Every second item of the tools' lists is a package.
include(${tally_source_dir}/packaging/tools.cmake)
include(${tally_source_dir}/packaging/checks/tools.cmake)
set(pairs ${tally_package_tools} ${tally_site_tools} ${tally_signing_tools} ${tally_check_tools} ${ci_tools})
while(pairs)
  list(POP_FRONT pairs tool package)
  list(APPEND packages ${package})
endwhile()

list(REMOVE_DUPLICATES packages)
list(SORT packages)
list(JOIN packages " " line)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${line}")
