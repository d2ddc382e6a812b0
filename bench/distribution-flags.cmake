# The flags with which two distributions build a C++ program for x86-64, as
# their own tools set them, for the benchmark's tally built as they build it.
# Both define _GLIBCXX_ASSERTIONS, which checks every std::string::operator[].
#
# Fedora: redhat-rpm-config's optflags (%{build_cxxflags}) and
# %{build_ldflags}. Left out are its -specs= files, which exist only on
# Fedora: redhat-hardened-cc1 and redhat-hardened-ld add -fPIE and -pie
# (Debian's g++ builds PIE by default), the annobin and package-note ones
# add notes to the binary. Its %cmake sets CMAKE_CXX_FLAGS_RELEASE to
# -DNDEBUG, so that these flags alone choose the optimisation.
set(fedora_build_type Release)
set(fedora_cxxflags
    "-O2 -flto=auto -ffat-lto-objects -fexceptions -g -grecord-gcc-switches -pipe -Wall -Werror=format-security \
-Wp,-D_FORTIFY_SOURCE=3 -Wp,-D_GLIBCXX_ASSERTIONS -fstack-protector-strong -fstack-clash-protection -fcf-protection \
-m64 -mtune=generic -fasynchronous-unwind-tables")
set(fedora_release_flags "-DNDEBUG")
set(fedora_ldflags "-Wl,-z,relro -Wl,--as-needed -Wl,-z,pack-relative-relocs -Wl,-z,now -Wl,--build-id=sha1")

# Arch: makepkg.conf's CXXFLAGS (its CFLAGS and -Wp,-D_GLIBCXX_ASSERTIONS)
# and LDFLAGS, with what makepkg's default options add: lto (-flto=auto,
# to both) and debug (-g, and a -ffile-prefix-map of the build's own paths,
# left out). Arch's CMake packages are configured with
# CMAKE_BUILD_TYPE=None, so that nothing but these flags applies.
set(arch_build_type None)
set(arch_cxxflags
    "-march=x86-64 -mtune=generic -O2 -pipe -fno-plt -fexceptions -Wp,-D_FORTIFY_SOURCE=3 -Wformat \
-Werror=format-security -fstack-clash-protection -fcf-protection -fno-omit-frame-pointer -mno-omit-leaf-frame-pointer \
-Wp,-D_GLIBCXX_ASSERTIONS -g -flto=auto")
set(arch_ldflags
    "-Wl,-O1 -Wl,--sort-common -Wl,--as-needed -Wl,-z,relro -Wl,-z,now -Wl,-z,pack-relative-relocs -flto=auto")

set(distributions fedora arch)
set(fedora_name Fedora)
set(arch_name Arch)
