#!/usr/bin/env bash
# A release that stops, here for want of its tools, leaves the release
# before it as it was, every file and mode, in a copy of the source tree
# that holds a copy of the release; one of targets that cannot make a site
# stops before it builds.
source "$(dirname "$0")/lib.sh"

git clone -q "$source" tree
cp -a "$dist" tree/dist
before=$(cd tree/dist && find . -printf '%p %m\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)
# Only the release's own interpreters: bash, and jq for the targets' table.
mkdir no-tools
ln -s "$(command -v bash)" "$(command -v jq)" no-tools/
if PATH=$scratch/no-tools tree/packaging/release.sh >release.log 2>&1; then
    fail "the release passed without its tools"
fi
grep -q "nothing was built" release.log || fail "the release stopped without saying why: $(cat release.log)"
test "$(cd tree/dist && find . -printf '%p %m\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)" = "$before" ||
    fail "a release that stopped changed dist/"
[[ ! -e tree/dist.partial ]] || fail "a release that stopped left dist.partial behind"
# Nor does one of targets whose packages cannot make a site build anything.
first=${TALLY_TARGETS%% *}
if tree/packaging/release.sh TALLY_TARGETS="$first" >subset.log 2>&1; then
    fail "a release of $first alone, without Windows' .zip for the site, passed"
fi
grep -q "nothing was built, since the site is made of" subset.log || fail "a release of $first alone stopped otherwise: $(cat subset.log)"
[[ ! -e tree/build-release ]] || fail "a release of $first alone built before it stopped"
