# The release's targets and their facts, for the toolchain files and the
# release's checks. Every fact of a target is written in its row of
# targets.json and nowhere else; doc/building.md says what each is.

set(tally_facts uname triplet deb_arch rpm_arch elf_machine elf_data float_abi arm_arch static_pie endbr oldest memory_share
                pe_format pe_marks winget_arch scoop_arch packages)

# Sets `out` to the targets' names, in the presets' order.
function(tally_targets out)
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/targets.json table)
  string(JSON count LENGTH "${table}")
  math(EXPR last "${count} - 1")
  set(names "")
  foreach(i RANGE ${last})
    string(JSON name GET "${table}" ${i} name)
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Sets `<prefix>_<fact>` for each fact of the target `name`, a list where
# the row has an array, and `<prefix>_system`, `<prefix>_compiler` (empty
# for this machine's), `<prefix>_emulator` and `<prefix>_cxx_flags`. Empty,
# not unset, where the row has none, so that neither the caller's build nor
# its cache shows through.
function(tally_target_facts name prefix)
  tally_targets(names)
  list(FIND names "${name}" i)
  if(i LESS 0)
    message(FATAL_ERROR "cmake/targets.json has no target '${name}': its targets are ${names}")
  endif()
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/targets.json table)
  foreach(fact IN LISTS tally_facts ITEMS system compiler emulator cxx_flags)
    set(value "")
    string(JSON type ERROR_VARIABLE absent TYPE "${table}" ${i} ${fact})
    if(type STREQUAL "ARRAY")
      string(JSON count LENGTH "${table}" ${i} ${fact})
      math(EXPR last "${count} - 1")
      foreach(item RANGE ${last})
        string(JSON word GET "${table}" ${i} ${fact} ${item})
        list(APPEND value "${word}")
      endforeach()
    elseif(NOT absent)
      string(JSON value GET "${table}" ${i} ${fact})
    endif()
    set(${fact} "${value}")
    set(${prefix}_${fact} "${value}" PARENT_SCOPE)
  endforeach()
  # A cross target's suite runs under `oldest`, since qemu-user's default
  # processor is the newest it knows.
  if(compiler AND NOT emulator)
    set(${prefix}_emulator "${oldest}" PARENT_SCOPE)
  endif()
endfunction()

# For a target's toolchain file: the facts of the target `name` as
# `tally_<fact>`, and what CMake needs to build for it.
macro(tally_toolchain name)
  tally_target_facts(${name} tally)
  if(tally_compiler)
    set(CMAKE_SYSTEM_NAME ${tally_system})
    set(CMAKE_SYSTEM_PROCESSOR ${tally_uname})
    set(CMAKE_CXX_COMPILER ${tally_compiler})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${tally_emulator})
    set(CMAKE_FIND_ROOT_PATH /usr/${tally_triplet})
    set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
    set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  endif()
  if(tally_cxx_flags)
    set(CMAKE_CXX_FLAGS_INIT ${tally_cxx_flags})
  endif()
endmacro()
