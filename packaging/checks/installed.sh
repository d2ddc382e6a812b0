#!/usr/bin/env bash
# This machine's .deb installed by dpkg as a user installs it: tally on
# PATH and its manual page where man finds them, the whole suite run against
# the installed tally on the oldest processor that the package covers, and
# nothing of it left once dpkg has removed it.
source "$(dirname "$0")/lib.sh"

! tally_installed || fail "tally is installed already: remove it first"
on_exit dpkg -r tally
dpkg -i "$release/tally_${version}_$TALLY_DEB_ARCH.deb" || fail "dpkg -i failed"
installed=$(dpkg -L tally)
test "$(command -v tally)" = /usr/bin/tally || fail "tally on PATH is not the installed one"
test "$(echo '  sodd' | tally)" = "d 2" || fail "the installed tally does not answer from PATH"
test "$(man -w tally)" = /usr/share/man/man1/tally.1.gz || fail "man does not find the installed page"
# The release's suite fed this same tally its word of 2^32 + 3 bytes; under
# the emulator of the oldest processor, 2^28 + 3 bytes show memory flat in
# a sixteenth of the time. The release's tally is static, held to a static
# build's memory.
cmake -S "$source/tests" -B suite -DTALLY_TEST_PROGRAM=/usr/bin/tally -DTALLY_TEST_STATIC=ON \
    "-DTALLY_TEST_EMULATOR=${TALLY_OLDEST// /;}" \
    -DTALLY_TEST_MEMORY_SHARE="${TALLY_MEMORY_SHARE:-0}" ${TALLY_OLDEST:+-DTALLY_TEST_LONG_WORD_BITS=28} >configure.log ||
    fail "the suite did not configure: $(cat configure.log)"
cmake --build suite -j "${TALLY_CHECK_JOBS:-4}" >build.log || fail "the suite did not build: $(tail -n 50 build.log)"
ctest --test-dir suite -j "${TALLY_CHECK_JOBS:-4}" --output-on-failure --no-tests=error ||
    fail "the suite failed against the installed tally under $TALLY_OLDEST"
dpkg -r tally || fail "dpkg -r failed"
while read -r path; do
    [[ -d $path || ! -e $path ]] || fail "dpkg -r left $path behind"
done <<<"$installed"
! tally_installed || fail "tally is still installed"
