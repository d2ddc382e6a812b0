# The release's targets and what is known of each, for the release, the
# packages' checks and CI's install step. A target is a package preset of
# CMakePresets.json whose configure preset names a toolchain file: that file
# is the target's own, and every fact of the target is written there and
# nowhere else, as these variables:
#
#   tally_uname       the processor as `uname -m` prints it there, which the
#                     .tar.gz's name takes
#   tally_triplet     the GNU triplet of the compiler that builds it
#   tally_deb_arch    Debian's name for the architecture (Linux)
#   tally_rpm_arch    rpm's name for it, or empty where it gets no .rpm
#   tally_elf_machine what `readelf -h` says of the binary's Machine and Data
#   tally_elf_data
#   tally_float_abi   on Arm, the float ABI of the binary's EABI flags
#   tally_arm_arch    on Arm, its Tag_CPU_arch, as `readelf -A` gives it
#   tally_oldest      the emulator and its arguments that play the oldest
#                     processor that the packages cover
#   tally_memory_share the MiB that the emulator that runs it here holds on
#                     top of tally's own peak, which the suite allows for
#   tally_static_pie  yes where the release's binary is static-pie, which
#                     needs the C library's rcrt1.o; empty where the target's
#                     C library has none and the binary is static at a
#                     fixed address
#   tally_endbr       on x86, the instruction that -fcf-protection puts at
#                     every function's entry
#   tally_pe_format   on Windows, what `objdump -f` says of tally.exe
#   tally_pe_marks    on Windows, what `objdump -p` must show of its headers
#   tally_winget_arch on Windows, the processor as winget's manifests name it
#   tally_scoop_arch  on Windows, the processor as Scoop's manifest names it
#   tally_packages    the Debian packages that build and run it
#
# and the toolchain's own CMAKE_SYSTEM_NAME, CMAKE_CXX_COMPILER and
# CMAKE_CROSSCOMPILING_EMULATOR.

set(tally_facts uname triplet deb_arch rpm_arch elf_machine elf_data float_abi arm_arch static_pie endbr oldest memory_share
                pe_format pe_marks winget_arch scoop_arch packages)
get_filename_component(tally_source_dir ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)

# Sets `out` to the release's targets, in the presets' order.
function(tally_targets out)
  file(READ ${tally_source_dir}/CMakePresets.json presets)
  string(JSON count LENGTH "${presets}" packagePresets)
  math(EXPR last "${count} - 1")
  set(targets "")
  foreach(i RANGE ${last})
    string(JSON name GET "${presets}" packagePresets ${i} name)
    tally_toolchain_of(${name} file)
    if(file)
      list(APPEND targets ${name})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Sets `out` to the toolchain file that the configure preset `name` names,
# or to nothing.
function(tally_toolchain_of name out)
  file(READ ${tally_source_dir}/CMakePresets.json presets)
  string(JSON count LENGTH "${presets}" configurePresets)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON preset GET "${presets}" configurePresets ${i} name)
    if(preset STREQUAL name)
      string(JSON file ERROR_VARIABLE absent GET "${presets}" configurePresets ${i} toolchainFile)
      if(absent)
        set(file "")
      endif()
      string(REPLACE "\${sourceDir}" "${tally_source_dir}" file "${file}")
      set(${out} "${file}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "CMakePresets.json has no configure preset '${name}'")
endfunction()

# Sets `<prefix>_<fact>` for each fact of the target `name`, and
# `<prefix>_system`, `<prefix>_compiler` (empty for this machine's default),
# `<prefix>_emulator` and `<prefix>_file`.
function(tally_target_facts name prefix)
  tally_toolchain_of(${name} file)
  if(NOT file)
    message(FATAL_ERROR "The preset '${name}' names no toolchain file: it is not a target")
  endif()
  # Empty, not unset, so that neither the caller's build nor its cache
  # shows through where the file sets nothing.
  foreach(fact IN LISTS tally_facts)
    set(tally_${fact} "")
  endforeach()
  set(CMAKE_SYSTEM_NAME "")
  set(CMAKE_CXX_COMPILER "")
  set(CMAKE_CROSSCOMPILING_EMULATOR "")
  include(${file})
  foreach(fact IN LISTS tally_facts)
    set(${prefix}_${fact} "${tally_${fact}}" PARENT_SCOPE)
  endforeach()
  if(NOT CMAKE_SYSTEM_NAME)
    set(CMAKE_SYSTEM_NAME Linux)
  endif()
  set(${prefix}_system ${CMAKE_SYSTEM_NAME} PARENT_SCOPE)
  set(${prefix}_compiler "${CMAKE_CXX_COMPILER}" PARENT_SCOPE)
  set(${prefix}_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}" PARENT_SCOPE)
  set(${prefix}_file ${file} PARENT_SCOPE)
endfunction()
