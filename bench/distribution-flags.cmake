# The flags with which two distributions build a C++ program for x86-64, as
# their own tools set them, for the benchmark's tally built as they build it,
# read from the recipes' own files, where they are written once. Both define
# _GLIBCXX_ASSERTIONS, which checks every std::string::operator[].
set(recipes ${CMAKE_CURRENT_LIST_DIR}/../packaging)

# Fedora: %{build_cxxflags} and %{build_ldflags} of packaging/fedora/macros.fedora
# (which says what of Fedora's is left out), as rpm expands them, the way
# the release's checks read them (Debian: rpm). Without rpm there is no
# Fedora row. Its %cmake sets CMAKE_CXX_FLAGS_RELEASE to -DNDEBUG, so that
# these flags alone choose the optimisation.
set(distributions "")
find_program(TALLY_BENCH_RPM rpm)
if(TALLY_BENCH_RPM)
  foreach(kind cxx ld)
    execute_process(COMMAND ${TALLY_BENCH_RPM} --load ${recipes}/fedora/macros.fedora --eval "%{build_${kind}flags}"
                    OUTPUT_VARIABLE fedora_${kind}flags RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT fedora_${kind}flags OR fedora_${kind}flags MATCHES "%")
      message(FATAL_ERROR "rpm did not expand %{build_${kind}flags} of packaging/fedora/macros.fedora: "
                          "'${fedora_${kind}flags}'")
    endif()
  endforeach()
  set(fedora_build_type Release)
  set(fedora_release_flags "-DNDEBUG")
  set(fedora_name Fedora)
  list(APPEND distributions fedora)
else()
  message(STATUS "The benchmark's tally built with Fedora's flags needs rpm, to read them: no row for it")
endif()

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

list(APPEND distributions arch)
set(arch_name Arch)
