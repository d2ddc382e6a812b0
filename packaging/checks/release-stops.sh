#!/usr/bin/env bash
# A release that stops, here for want of its tools, leaves the release
# before it as it was, every file and mode, in a copy of the source tree
# that holds a copy of the release.
source "$(dirname "$0")/lib.sh"

git clone -q "$source" tree
cp -a "$dist" tree/dist
before=$(cd tree/dist && find . -printf '%p %m\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)
mkdir no-tools
ln -s "$(command -v cmake)" no-tools/cmake
if PATH=$scratch/no-tools cmake -P tree/packaging/release.cmake >release.log 2>&1; then
    fail "the release passed without its tools"
fi
grep -q "nothing was built" release.log || fail "the release stopped without saying why: $(cat release.log)"
test "$(cd tree/dist && find . -printf '%p %m\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)" = "$before" ||
    fail "a release that stopped changed dist/"
[[ ! -e tree/dist.partial ]] || fail "a release that stopped left dist.partial behind"
