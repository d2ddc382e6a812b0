# The flags with which two distributions build a C++ program for x86-64, as
# their own tools set them, for the benchmark's tally built as they build it,
# read from the recipes' own files, where they are written once. Both define
# _GLIBCXX_ASSERTIONS, which checks every std::string::operator[].
set(recipes ${CMAKE_CURRENT_LIST_DIR}/../packaging)

# Fedora: %{build_cxxflags} and %{build_ldflags} of packaging/fedora/macros.fedora
# (which says what of Fedora's is left out), each %{NAME} in them expanded.
# Its %cmake sets CMAKE_CXX_FLAGS_RELEASE to -DNDEBUG, so that these flags
# alone choose the optimisation.
function(fedora_macro name out)
  file(STRINGS ${recipes}/fedora/macros.fedora lines REGEX "^%[A-Za-z_]+ ")
  set(value "%{${name}}")
  while(value MATCHES "%{([A-Za-z_]+)}")
    set(macro ${CMAKE_MATCH_1})
    set(lines_of_macro ${lines})
    list(FILTER lines_of_macro INCLUDE REGEX "^%${macro} ")
    if(NOT lines_of_macro)
      message(FATAL_ERROR "packaging/fedora/macros.fedora defines no %${macro}")
    endif()
    string(REGEX REPLACE "^%${macro} +" "" definition "${lines_of_macro}")
    string(REPLACE "%{${macro}}" "${definition}" value "${value}")
  endwhile()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
set(fedora_build_type Release)
fedora_macro(build_cxxflags fedora_cxxflags)
set(fedora_release_flags "-DNDEBUG")
fedora_macro(build_ldflags fedora_ldflags)

# Arch: packaging/arch/makepkg.conf's CXXFLAGS with what makepkg's default
# options add, debug (DEBUG_CXXFLAGS, and a -ffile-prefix-map of the build's
# own paths, left out) and lto (LTOFLAGS, to LDFLAGS too). Arch's CMake
# packages are configured with CMAKE_BUILD_TYPE=None, so that nothing but
# these flags applies.
set(arch_build_type None)
execute_process(COMMAND bash -c "source \"$1\" && echo $CXXFLAGS $DEBUG_CXXFLAGS $LTOFLAGS && echo $LDFLAGS $LTOFLAGS"
                        _ ${recipes}/arch/makepkg.conf
                OUTPUT_VARIABLE arch_flags RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "bash could not read packaging/arch/makepkg.conf")
endif()
string(REPLACE "\n" ";" arch_flags "${arch_flags}")
list(GET arch_flags 0 arch_cxxflags)
list(GET arch_flags 1 arch_ldflags)

set(distributions fedora arch)
set(fedora_name Fedora)
set(arch_name Arch)
