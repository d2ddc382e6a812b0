#!/usr/bin/env bash
# rpm installs this machine's .rpm into a scratch root, verifies it and
# erases it, leaving no file behind.
source "$(dirname "$0")/lib.sh"

rpm=(rpm --root "$scratch/root" --dbpath /var/lib/rpm)
"${rpm[@]}" --initdb
"${rpm[@]}" -i "$release/tally-$version-1.$TALLY_RPM_ARCH.rpm" || fail "rpm -i failed"
test "$(echo '  sodd' | chroot root /usr/bin/tally)" = "d 2" || fail "tally installed by rpm does not answer"
"${rpm[@]}" -V tally || fail "rpm -V finds the installed tally changed"
"${rpm[@]}" -e tally || fail "rpm -e failed"
left=$(find root -path root/var -prune -o -type f -print)
[[ -z $left ]] || fail "rpm -e left $left behind"
