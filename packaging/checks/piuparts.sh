#!/usr/bin/env bash
# piuparts on the Debian recipe's package, in Debian 12 from this machine's
# apt sources: the package that recipe.debian left in recipe.debian/ of the
# checks' run installed and purged leaving nothing behind, then the upgrade
# from it, VERSION-1 served from a local repository, to the next version's
# package, built from the same sources with its version and changelog entry
# as a publisher writes them (lib.sh's next_version) and linted as the first
# (lintian.sh: the first upload's override is gone with it). Both runs
# start from one base made by mmdebstrap. Needs root, the network to the
# mirror and this machine's dpkg database (the next build reads it); about
# two minutes: the base, the build (its suite left out: recipe.debian ran
# it on the same sources) and the two runs.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lintian.sh"
[[ $(id -u) == 0 ]] || fail "this check must run as root: piuparts works in a chroot"
jobs=${TALLY_CHECK_JOBS:-4}
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS MAKEFLAGS DEB_BUILD_OPTIONS DEB_BUILD_MAINT_OPTIONS
arch=$(dpkg --print-architecture)
shared=$TALLY_CHECKS_RUN/recipe.debian
first_deb=$shared/tally_$version-1_$arch.deb
[[ -f $first_deb ]] || fail "recipe.debian left no $first_deb: run it first"

# The next version, from the first's source package.
dpkg-source -x "$shared/tally_$version-1.dsc" sources >dpkg-source.log 2>&1 ||
    fail "dpkg-source -x failed: $(cat dpkg-source.log)"
next=$(next_number "$version")
(
    cd sources
    next_version "$version" "$next"
    python3 packaging/recipes.py debian TALLY_MAINTAINER="$TALLY_MAINTAINER" &&
        DEB_BUILD_OPTIONS="nocheck parallel=$jobs" offline dpkg-buildpackage -us -uc -b
) >build.log 2>&1 || fail "the build of $next-1 failed: $(tail -n 50 build.log)"
[[ $(dpkg-parsechangelog -l sources/debian/changelog -S Version) == "$next-1" ]] ||
    fail "the next build's version is not $next-1"
lintian_justified "tally_$next-1_${arch}.changes" sources
! grep -q 'initial-upload-closes-no-bugs' lintian.log || fail "$next-1 still carries the first upload's override"
second_deb=$scratch/tally_$next-1_$arch.deb

# The first version in a repository that the chroot reads, trusted as a
# local folder.
repo=$(public_folder)
cp "$first_deb" "$repo/"
(cd "$repo" && apt-ftparchive packages . >Packages) || fail "apt-ftparchive could not index $repo"
chmod -R a+rX "$repo"

# apt-get fills in its own $(...) fields.
# shellcheck disable=SC2016
mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' | awk '$1 == "bookworm" { print $2; exit }')
[[ -n $mirror ]] || fail "this machine's apt sources hold no bookworm"
mmdebstrap --variant=minbase --aptopt='Acquire::Check-Valid-Until "false"' bookworm base.tar.gz \
    "deb $mirror bookworm main" >mmdebstrap.log 2>&1 || fail "mmdebstrap failed: $(tail -n 20 mmdebstrap.log)"
# The base's own debconf cache, not the package's, is left behind.
options=(-d bookworm -m "$mirror" --no-check-valid-until -b "$scratch/base.tar.gz" -i /var/cache/debconf/tmp.ci/)

piuparts "${options[@]}" --no-upgrade-test "$first_deb" >install.log 2>&1 ||
    fail "piuparts' install and purge of $version-1 failed: $(tail -n 40 install.log)"
grep -q 'PASS: All tests' install.log || fail "piuparts did not pass every test: $(tail -n 20 install.log)"

piuparts "${options[@]}" --no-install-purge-test --bindmount="$repo" \
    --extra-repo="deb [trusted=yes] file://$repo ./" "$second_deb" >upgrade.log 2>&1 ||
    fail "piuparts' upgrade from $version-1 to $next-1 failed: $(tail -n 40 upgrade.log)"
grep -q 'PASS: All tests' upgrade.log || fail "piuparts did not pass every test: $(tail -n 20 upgrade.log)"
grep -qF "Unpacking tally ($next-1) over ($version-1)" upgrade.log ||
    fail "piuparts did not upgrade $version-1 to $next-1: $(grep -F 'Unpacking tally' upgrade.log)"
echo "piuparts: $version-1 installed and purged; upgraded to $next-1"
