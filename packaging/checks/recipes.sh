#!/usr/bin/env bash
# A distribution's recipe, as the source tarball holds it under packaging/,
# built from the release's source tarball the way that distribution's
# packagers build, offline, with its flags and tools, the whole suite run:
# recipes.sh debian|fedora|arch. Debian's build, its .changes and
# packages, stay in recipe.debian/ of the checks' run, for the checks of
# the package that follow.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lintian.sh"

jobs=${TALLY_CHECK_JOBS:-4}
tarball=$release/tally-$version.tar.gz
[[ -f $tarball ]] || fail "the release holds no tally-$version.tar.gz"
# The recipe's flags alone count, not this shell's.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS MAKEFLAGS DEB_BUILD_OPTIONS DEB_BUILD_MAINT_OPTIONS
tar -xzf "$tarball"
sources=$scratch/tally-$version

# packaging/recipes.py of the tarball, run in its sources, for the
# release's maintainer.
recipe_files() {
    (cd "$sources" && python3 packaging/recipes.py "$@" TALLY_MAINTAINER="$TALLY_MAINTAINER") >recipe-files.log 2>&1 ||
        fail "packaging/recipes.py $* failed: $(cat recipe-files.log)"
}
# The build's log shows the whole suite run and passing, not skipped.
suite_passed() {
    grep -Eq '^100% tests passed, 0 tests failed out of [1-9]' build.log ||
        fail "the build's log shows no passing run of the suite: $(grep -E 'tests (passed|failed)' build.log)"
}
# Squeezes each run of spaces to one, as the flags are compared.
words() {
    tr -s ' \t\n' '   ' <<<"$*" | sed 's/^ //; s/ $//'
}

case $1 in
debian)
    # dpkg-buildpackage from the tarball as the .orig.tar.gz, with
    # packaging/debian as debian/: lintian, at every level, showing no tag
    # that doc/packaging.md does not justify (lintian.sh), blhc clean
    # on the build's log, hardening-check's findings all yes but for
    # control-flow integrity (Debian 12's C runtime carries no CET marks).
    arch=$(dpkg --print-architecture)
    cp "$tarball" "tally_$version.orig.tar.gz"
    recipe_files debian
    (cd "$sources" && DEB_BUILD_OPTIONS=parallel=$jobs offline dpkg-buildpackage -us -uc) >build.log 2>&1 ||
        fail "dpkg-buildpackage failed: $(tail -n 50 build.log)"
    suite_passed
    changes=tally_$version-1_$arch.changes
    deb=tally_$version-1_$arch.deb
    lintian_justified "$changes" "$sources"
    # debian/rules asks for hardening=+all, so bindnow as well.
    blhc --bindnow build.log >blhc.log 2>&1 || fail "blhc finds the build's flags lacking: $(cat blhc.log)"
    # The first upload's override of lintian's initial-upload-closes-no-bugs
    # ships with the first version alone, which CHANGELOG.md then holds alone.
    expected=(usr/bin/tally usr/share/man/man1/tally.1.gz
        usr/share/doc/tally/{README.md.gz,changelog.gz,changelog.Debian.gz,copyright})
    if (($(grep -c '^## ' "$sources/CHANGELOG.md") == 1)); then
        expected+=(usr/share/lintian/overrides/tally)
    fi
    dpkg-deb --contents "$deb" | awk '{print $6}' | expect_files "${expected[@]}"
    [[ $(dpkg-deb -f "$deb" Multi-Arch) == foreign ]] || fail "$deb is not Multi-Arch: foreign"
    dpkg-deb -x "$deb" unpacked
    [[ $(readelf -d unpacked/usr/bin/tally) == *"(NEEDED)"*libstdc++* ]] || fail "$deb's tally is not linked dynamically"
    [[ $(dpkg-deb -f "$deb" Depends) == *libstdc++6* ]] || fail "$deb does not depend on libstdc++6"
    # Where tally calls no libc function that _FORTIFY_SOURCE guards, and
    # has no frame large enough to probe, hardening-check cannot tell, and
    # says so (blhc has seen -D_FORTIFY_SOURCE in every compile).
    findings=$(hardening-check --nocfprotection unpacked/usr/bin/tally 2>&1) ||
        fail "hardening-check finds tally unhardened: $findings"
    while IFS= read -r line; do
        case $line in
        *:) ;;
        " Control flow integrity: "*) ;;
        *": yes") ;;
        " Fortify Source functions: unknown, no protectable libc functions used") ;;
        " Stack clash protection: unknown, no -fstack-clash-protection instructions found") ;;
        *) fail "hardening-check: $line" ;;
        esac
    done <<<"$findings"
    # The upload, its source and packages, for the checks of the package.
    shared=$TALLY_CHECKS_RUN/recipe.debian
    rm -rf "$shared"
    mkdir -p "$shared"
    dcmd cp "$changes" "$shared/"
    ;;
fedora)
    # rpmbuild of the spec that packaging/fedora/tally.spec.in gives, with
    # Fedora's macros and flags from packaging/fedora/macros.fedora (Debian's
    # rpm has neither), every file installed packaged (rpmbuild stops on
    # any that is not), rpmlint clean with packaging/fedora/rpmlint.toml,
    # tally compiled and linked with Fedora's flags as given.
    mkdir -p rpmbuild/SOURCES home
    cp "$tarball" rpmbuild/SOURCES/
    recipe_files fedora "$scratch"
    macros=$sources/packaging/fedora/macros.fedora
    # Debian's rpm keeps its database in ~/.rpmdb: the check's own.
    export HOME=$scratch/home
    offline rpmbuild --nodeps --load "$macros" -D "_topdir $scratch/rpmbuild" -D "_smp_ncpus_max $jobs" \
        -ba tally.spec >build.log 2>&1 || fail "rpmbuild failed: $(tail -n 50 build.log)"
    suite_passed
    cxxflags=$(rpm --load "$macros" --eval '%{build_cxxflags}')
    ldflags=$(rpm --load "$macros" --eval '%{build_ldflags}')
    compile=$(grep -E ' -c [^ ]*/src/tally\.cpp$' build.log) || fail "the build's log shows no compile of tally"
    [[ $(words "$compile") == *" $(words "$cxxflags") -DNDEBUG "* ]] ||
        fail "tally was not compiled with Fedora's flags ($cxxflags): $compile"
    link=$(grep -E ' -o tally *$' build.log) || fail "the build's log shows no link of tally"
    [[ $(words "$link") == *" $(words "$cxxflags") -DNDEBUG $(words "$ldflags") "* ]] ||
        fail "tally was not linked with Fedora's flags ($ldflags): $link"
    rpm_arch=$(rpm --eval '%{_arch}')
    package=rpmbuild/RPMS/$rpm_arch/tally-$version-1.$rpm_arch.rpm
    [[ -f $package ]] || fail "rpmbuild made no $package: $(ls -R rpmbuild/RPMS)"
    rpmlint -c "$sources/packaging/fedora/rpmlint.toml" tally.spec "rpmbuild/SRPMS/tally-$version-1.src.rpm" "$package" \
        >rpmlint.log 2>&1 || fail "rpmlint finds fault: $(cat rpmlint.log)"
    grep -q ' 0 errors, 0 warnings' rpmlint.log || fail "rpmlint finds fault: $(cat rpmlint.log)"
    # The folders of %doc and %license are the package's own; the build-id
    # links are rpm's.
    rpm -qlp "$package" | grep -v '^/usr/lib/\.build-id' | expect_files /usr/bin/tally /usr/share/man/man1/tally.1.gz \
        /usr/share/doc/tally{,/README.md} /usr/share/licenses/tally{,/LICENSE}
    test "$(rpm -qp --licensefiles "$package")" = /usr/share/licenses/tally/LICENSE ||
        fail "$package marks as licences: $(rpm -qp --licensefiles "$package")"
    [[ $(rpm -qp --requires "$package") == *"libstdc++.so.6()"* ]] || fail "$package does not require libstdc++"
    ;;
arch)
    # makepkg --nodeps as nobody, as makepkg refuses root, with Arch's
    # settings from packaging/arch/makepkg.conf (Debian's set no flags):
    # the package holds tally, stripped, its manual page, README and the
    # licence in /usr/share/licenses/tally/, and tally was configured with
    # Arch's flags.
    [[ $(id -u) == 0 ]] || fail "this check must run as root: it builds as nobody"
    mkdir build
    cp "$tarball" build/
    recipe_files arch "$scratch/build"
    chmod 755 "$scratch"
    chown -R nobody:nogroup build
    conf=$sources/packaging/arch/makepkg.conf
    # The paths reach makepkg as arguments, not inside a command string.
    (cd / && offline runuser -u nobody -- env -C "$scratch/build" HOME="$scratch/build" MAKEFLAGS=-j"$jobs" \
        CTEST_PARALLEL_LEVEL="$jobs" makepkg --config "$conf" --nodeps) >build.log 2>&1 ||
        fail "makepkg failed: $(tail -n 50 build.log)"
    suite_passed
    package=build/tally-$version-1-x86_64.pkg.tar.zst
    [[ -f $package ]] || fail "makepkg made no $package: $(ls build)"
    bsdtar -tf "$package" | grep -v '^\.' | expect_files usr/bin/tally usr/share/man/man1/tally.1.gz \
        usr/share/doc/tally/README.md usr/share/licenses/tally/LICENSE
    mkdir unpacked
    bsdtar -xf "$package" -C unpacked
    cmp unpacked/usr/share/licenses/tally/LICENSE "$sources/LICENSE" || fail "$package's licence is not LICENSE"
    [[ $(readelf -S unpacked/usr/bin/tally) != *.symtab* ]] || fail "$package's tally is not stripped"
    [[ $(readelf -d unpacked/usr/bin/tally) == *"(NEEDED)"*libstdc++* ]] || fail "$package's tally is not dynamic"
    grep -qx "pkgver = $version-1" unpacked/.PKGINFO || fail "$package is not version $version-1: $(cat unpacked/.PKGINFO)"
    # makepkg gives CXXFLAGS, then the debug option's DEBUG_CXXFLAGS and a
    # map of the build's paths, then the lto option's LTOFLAGS; LDFLAGS,
    # then LTOFLAGS.
    setting() {
        words "$(bash -c 'source "$1" && printf "%s" "${!2}"' _ "$conf" "$1")"
    }
    cache=build/src/build/CMakeCache.txt
    given=$(words "$(sed -n 's/^CMAKE_CXX_FLAGS:STRING=//p' "$cache")")
    [[ $given == "$(setting CXXFLAGS) $(setting DEBUG_CXXFLAGS) "*" $(setting LTOFLAGS)" ]] ||
        fail "tally was not configured with Arch's CXXFLAGS: $given"
    given=$(words "$(sed -n 's/^CMAKE_EXE_LINKER_FLAGS:STRING=//p' "$cache")")
    [[ $given == "$(setting LDFLAGS) $(setting LTOFLAGS)" ]] || fail "tally was not linked with Arch's LDFLAGS: $given"
    ;;
*)
    fail "recipes.sh: no recipe named '$1'"
    ;;
esac
