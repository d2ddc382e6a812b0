#!/usr/bin/env bash
# The builds that users and packagers make besides the release's, each in a
# scratch folder: builds.sh NAME.
source "$(dirname "$0")/lib.sh"

jobs=${TALLY_CHECK_JOBS:-4}
configure() {
    cmake -S "$source" -B build "$@" >configure.log 2>&1 || fail "configure $* failed: $(tail -n 30 configure.log)"
}
build() {
    cmake --build build -j "$jobs" "$@" >build.log 2>&1 || fail "the build failed: $(tail -n 50 build.log)"
}

case $1 in
no-gtest)
    # Without GoogleTest tally builds, and the README's test command fails
    # rather than passing with nothing run.
    configure -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    build
    test "$(echo '  sodd' | build/tally)" = "d 2" || fail "tally built without GoogleTest does not answer"
    if ctest --test-dir build --no-tests=error >ctest.log 2>&1; then
        fail "the test command passed where no tests were built"
    fi
    ;;
install)
    # The README's install command puts just these files in place.
    configure -DBUILD_TESTING=OFF
    build
    DESTDIR=$scratch/staged cmake --install build --strip --prefix /usr/local >/dev/null
    (cd staged && find . -type f | sort) | expect_files usr/local/bin/tally usr/local/share/man/man1/tally.1.gz \
        usr/local/share/doc/tally/{README.md,LICENSE,NOTICES}
    [[ $(readelf -S staged/usr/local/bin/tally) != *.symtab* ]] || fail "the installed tally keeps its symbols"
    ;;
dynamic-cross)
    # A dynamic cross build is refused, and says why.
    if cmake --preset "$TALLY_CROSS_TARGET" -S "$source" -B build -DTALLY_STATIC=OFF >configure.log 2>&1; then
        fail "configure accepted a dynamic cross build"
    fi
    grep -q "must be linked statically" configure.log ||
        fail "configure refused a dynamic cross build without saying why: $(cat configure.log)"
    ;;
clang-target)
    # clang told its target names its packages by that target, and a strip
    # that fails stops the package step.
    configure -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_TARGET="$TALLY_TRIPLET" -DBUILD_TESTING=OFF
    build
    (cd build && cpack >cpack.log 2>&1) || fail "cpack failed: $(tail -n 30 build/cpack.log)"
    tar -xzf "build/packages/tally-$version-linux-$TALLY_UNAME.tar.gz" ||
        fail "clang told its target made no tally-$version-linux-$TALLY_UNAME.tar.gz: $(ls build/packages)"
    header=$(readelf -h "tally-$version-linux-$TALLY_UNAME/bin/tally")
    [[ $header =~ Machine:\ +$TALLY_ELF_MACHINE$'\n' ]] || fail "clang told its target built for another: $header"
    test "$(dpkg-deb -f "build/packages/tally_${version}_$TALLY_DEB_ARCH.deb" Architecture)" = "$TALLY_DEB_ARCH" ||
        fail "clang told its target made a .deb for another architecture"
    configure -DTALLY_STRIP=/bin/false
    if (cd build && cpack >/dev/null 2>&1); then
        fail "a strip that failed passed the package step"
    fi
    ;;
dynamic-deb)
    # A dynamic tally's .deb depends on the C++ runtime, carries no override
    # or notices for a static binary, and passes lintian.
    configure -DTALLY_STATIC=OFF -DBUILD_TESTING=OFF
    build --target package
    deb=build/packages/tally_${version}_$TALLY_DEB_ARCH.deb
    [[ $(dpkg-deb -f "$deb" Depends) == *libstdc++6* ]] || fail "$deb does not depend on libstdc++6"
    dpkg-deb --contents "$deb" | awk '{print $6}' | expect_files usr/bin/tally usr/share/man/man1/tally.1.gz \
        usr/share/doc/tally/{README.md,copyright,changelog.gz}
    changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tally/changelog.gz | gzip -dc)
    [[ ${changelog,,} != *static* ]] || fail "$deb's changelog speaks of a static binary"
    lintian --fail-on error,warning "$deb" || fail "lintian finds fault with $deb"
    ;;
source-archive)
    # The source archive holds what git tracks, with git's modes, from a
    # build folder of any name and from a worktree alike.
    source_archive() {
        cmake -S "$1" -B "$1/$2" -DBUILD_TESTING=OFF >/dev/null &&
            cmake --build "$1/$2" --target package_source >/dev/null || fail "package_source failed in $1/$2"
        echo "$1/$2/packages/tally-$version-Source.tar.gz"
    }
    git clone -q "$source" checkout
    touch checkout/untracked
    archive=$(source_archive "$scratch/checkout" cmake-build-release)
    tar -tzf "$archive" | grep -v '/$' | sed "s|^tally-$version-Source/||" | sort |
        diff - <(git -C checkout ls-files | sort) || fail "the source archive does not hold just what git tracks"
    diff <(tar -tvzf "$archive" | awk '$1 !~ /^d/ {print substr($1, 4, 1), $6}' |
        sed "s| tally-$version-Source/| |" | sort -k2) \
        <(git -C checkout ls-files -s | awk '{print ($1 == "100755" ? "x" : "-"), $4}' | sort -k2) ||
        fail "the source archive's modes are not git's"
    git -C checkout worktree add -q "$scratch/worktree" HEAD
    cmp "$(source_archive "$scratch/worktree" build)" "$archive" || fail "a worktree's source archive differs"
    ;;
*)
    fail "builds.sh: no build named '$1'"
    ;;
esac
