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
    # Without GoogleTest tally builds, and a plain ctest fails, saying why,
    # rather than passing with nothing run; without the tests it passes.
    configure -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    build
    test "$(echo '  sodd' | build/tally)" = "d 2" || fail "tally built without GoogleTest does not answer"
    if ctest --test-dir build --output-on-failure >ctest.log 2>&1; then
        fail "ctest passed where no tests were built: $(cat ctest.log)"
    fi
    grep -q "GoogleTest not found" ctest.log || fail "ctest failed without saying why: $(cat ctest.log)"
    rm -rf build
    configure -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DBUILD_TESTING=OFF
    ctest --test-dir build >ctest.log 2>&1 || fail "ctest failed with the tests left out: $(cat ctest.log)"
    ;;
install)
    # The README's install command puts just these files in place, a
    # dynamic tally, as distributions link, with no notices of what a static
    # one embeds.
    configure -DBUILD_TESTING=OFF
    build
    DESTDIR=$scratch/staged cmake --install build --strip --prefix /usr/local >/dev/null
    (cd staged && find . -type f | sort) | expect_files usr/local/bin/tally usr/local/share/man/man1/tally.1.gz \
        usr/local/share/doc/tally/{README.md,LICENSE}
    [[ $(readelf -S staged/usr/local/bin/tally) != *.symtab* ]] || fail "the installed tally keeps its symbols"
    [[ $(readelf -d staged/usr/local/bin/tally) == *"(NEEDED)"*libstdc++* ]] ||
        fail "the plain build's tally is not linked dynamically"
    ;;
dynamic-cross)
    # A dynamic cross build is refused without the target's root, and says
    # why; given one, as Yocto and Buildroot give it, it links against the
    # root's libraries, the whole suite passes with the emulator told the
    # root, and it makes no .deb or .rpm, whose dependencies nothing here
    # can tell. The root is Debian's cross tree, laid out as a system's.
    if cmake --preset "$TALLY_CROSS_TARGET" -S "$source" -B build -DTALLY_STATIC=OFF >configure.log 2>&1; then
        fail "configure accepted a dynamic cross build without a root"
    fi
    grep -q "must be linked statically here, or against the" configure.log ||
        fail "configure refused a dynamic cross build without saying why: $(cat configure.log)"
    tree=/usr/$TALLY_TRIPLET
    mkdir -p root/usr
    ln -s "$tree/lib" root/lib
    ln -s "$tree/lib" root/usr/lib
    ln -s "$tree/include" root/usr/include
    # The C library's linker scripts name its files by their path in the tree.
    ln -s "$tree" "root$tree"
    rm -rf build
    cmake --preset "$TALLY_CROSS_TARGET" -S "$source" -B build -DTALLY_STATIC=OFF -DCMAKE_SYSROOT="$scratch/root" \
        >configure.log 2>&1 || fail "a dynamic cross build with a root did not configure: $(tail -n 30 configure.log)"
    build
    [[ $(readelf -d build/tally) == *"(NEEDED)"*libstdc++* ]] || fail "the cross build with a root is not dynamic"
    ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error >ctest.log 2>&1 ||
        fail "the suite failed against the dynamic cross build: $(tail -n 50 ctest.log)"
    (cd build && cpack >cpack.log 2>&1) || fail "cpack failed: $(tail -n 30 build/cpack.log)"
    find build/packages -maxdepth 1 -type f ! -name '*.sha256' -printf '%f\n' |
        expect_files "tally-$version-linux-$TALLY_UNAME.tar.gz"
    ;;
clang-target)
    # clang told its target, linked statically as the release links,
    # names its packages by that target, and a strip that fails stops the
    # package step.
    configure -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_TARGET="$TALLY_TRIPLET" -DBUILD_TESTING=OFF \
        -DTALLY_STATIC=ON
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
    # The plain build's dynamic tally: its .deb depends on the C++ runtime,
    # carries no override or notices for a static binary, and passes lintian.
    configure -DBUILD_TESTING=OFF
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
    # build folder of any name and from a worktree alike, the same bytes.
    # Sets `made` to the archive that it made; called as a command of its
    # own, not in a substitution, so that its failure ends the check first.
    source_archive() {
        { cmake -S "$1" -B "$1/$2" -DBUILD_TESTING=OFF >/dev/null &&
            cmake --build "$1/$2" --target package_source >/dev/null; } || fail "package_source failed in $1/$2"
        made=$1/$2/packages/tally-$version.tar.gz
    }
    git clone -q "$source" checkout
    touch checkout/untracked
    source_archive "$scratch/checkout" cmake-build-release
    archive=$made
    tar -tzf "$archive" | grep -v '/$' | sed "s|^tally-$version/||" | sort |
        diff - <(git -C checkout ls-files | sort) || fail "the source archive does not hold just what git tracks"
    diff <(tar -tvzf "$archive" | awk '$1 !~ /^d/ {print substr($1, 4, 1), $6}' |
        sed "s| tally-$version/| |" | sort -k2) \
        <(git -C checkout ls-files -s | awk '{print ($1 == "100755" ? "x" : "-"), $4}' | sort -k2) ||
        fail "the source archive's modes are not git's"
    git -C checkout worktree add -q "$scratch/worktree" HEAD
    source_archive "$scratch/worktree" build
    cmp "$made" "$archive" || fail "a worktree's source archive differs"
    ;;
hardened)
    # The release's binary for this machine, made again from its preset
    # ($2) with the compile commands recorded: its compile and link have the
    # hardening options, and stripped it is the release's, byte for byte.
    cmake --preset "$2" -S "$source" -B build -DBUILD_TESTING=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        >configure.log 2>&1 || fail "configure failed: $(tail -n 30 configure.log)"
    build
    compile=$(jq -r '.[] | select(.file | endswith("src/tally.cpp")) | .command' build/compile_commands.json)
    options="-fstack-protector-strong -D_FORTIFY_SOURCE=3 -fPIE -frecord-gcc-switches ${TALLY_ENDBR:+-fcf-protection}"
    for option in $options; do
        [[ " $compile " == *" $option "* ]] || fail "the release's compile lacks $option: $compile"
    done
    link=$(cat build/CMakeFiles/tally.dir/link.txt)
    for option in ${TALLY_STATIC_PIE:+-static-pie} -Wl,-z,relro,-z,now,-z,noexecstack; do
        [[ " $link " == *" $option "* ]] || fail "the release's link lacks $option: $link"
    done
    tar -xzf "$release/tally-$version-linux-$TALLY_UNAME.tar.gz"
    strip -o stripped build/tally
    cmp stripped "tally-$version-linux-$TALLY_UNAME/bin/tally" || fail "the release's tally was built otherwise"
    ;;
packager)
    # A distribution's build from the release's source tarball, offline,
    # with Fedora's flags as its %cmake gives them (the Fedora recipe's
    # macros.fedora, in the tarball): tally linked dynamically,
    # its compile with the packager's flags as given and none of the
    # release's, the whole suite passing with its files under $TMPDIR, the
    # docs in CMAKE_INSTALL_DOCDIR (openSUSE's) and the licence in
    # TALLY_LICENSE_DIR, or nowhere.
    tar -xzf "$release/tally-$version.tar.gz"
    macros=tally-$version/packaging/fedora/macros.fedora
    flags=$(rpm --load "$macros" --eval '%{build_cxxflags}')
    ldflags=$(rpm --load "$macros" --eval '%{build_ldflags}')
    mkdir tmp
    CXXFLAGS=$flags LDFLAGS=$ldflags offline cmake -S "tally-$version" -B build \
        -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_DOCDIR=share/doc/packages/tally \
        -DTALLY_LICENSE_DIR=share/licenses/tally -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >configure.log 2>&1 ||
        fail "configure failed: $(tail -n 30 configure.log)"
    offline cmake --build build -j "$jobs" >build.log 2>&1 || fail "the build failed: $(tail -n 50 build.log)"
    compile=$(jq -r '.[] | select(.file | endswith("src/tally.cpp")) | .command' build/compile_commands.json)
    [[ $compile == *" $flags -DNDEBUG "* ]] || fail "the compile does not take the packager's flags as given: $compile"
    own=${compile/" $flags "/ }
    [[ ! $own =~ \ (-O|-f|-D_FORTIFY|-static|-pie) ]] || fail "the compile adds flags of its own: $own"
    link=$(cat build/CMakeFiles/tally.dir/link.txt)
    [[ $link == *" $flags -DNDEBUG $ldflags "* ]] || fail "the link does not take the packager's flags as given: $link"
    own=${link/" $flags -DNDEBUG $ldflags "/ }
    [[ ! $own =~ \ (-static|-pie|-Wl,-z|-f) ]] || fail "the link adds flags of its own: $own"
    [[ $(readelf -d build/tally) == *"(NEEDED)"*libstdc++* ]] || fail "the packager's tally is not linked dynamically"
    TMPDIR=$scratch/tmp offline ctest --test-dir build -j "$jobs" --output-on-failure >ctest.log 2>&1 ||
        fail "the suite failed: $(tail -n 50 ctest.log)"
    # Its files go where TMPDIR says: to a folder that is not there, they
    # cannot.
    if TMPDIR=$scratch/absent ctest --test-dir build -R '^Files\.' >absent.log 2>&1; then
        fail "the suite's files do not go under \$TMPDIR"
    fi
    DESTDIR=$scratch/staged cmake --install build >/dev/null || fail "the install failed"
    (cd staged && find . -type f | sort) | expect_files usr/bin/tally usr/share/man/man1/tally.1.gz \
        usr/share/doc/packages/tally/README.md usr/share/licenses/tally/LICENSE
    cmake -S "tally-$version" -B build -DTALLY_LICENSE_DIR= >configure.log 2>&1 ||
        fail "configure failed: $(tail -n 30 configure.log)"
    DESTDIR=$scratch/unlicensed cmake --install build >/dev/null || fail "the install failed"
    (cd unlicensed && find . -type f | sort) | expect_files usr/bin/tally usr/share/man/man1/tally.1.gz \
        usr/share/doc/packages/tally/README.md
    ;;
*)
    fail "builds.sh: no build named '$1'"
    ;;
esac
