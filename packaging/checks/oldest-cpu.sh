#!/usr/bin/env bash
# Each package's tally answers every case of answer_cases (lib.sh) on the
# oldest processor that its package covers, as the target's row names it
# for qemu-user: a newer one would lend it instructions that the package
# does not promise. The .deb's, the .tar.gz's and the .rpm's are each run,
# so that a fault is named in the package that has it.
source "$(dirname "$0")/lib.sh"

deb=$release/tally_${version}_$TALLY_DEB_ARCH.deb
folder=tally-$version-linux-$TALLY_UNAME
[[ -f $deb ]] || fail "the release has no $deb"
dpkg-deb -x "$deb" deb
tar -xzf "$release/$folder.tar.gz"
binaries=("$deb:deb/usr/bin/tally" "$folder.tar.gz:$folder/bin/tally")
if [[ -n $TALLY_RPM_ARCH ]]; then
    rpm=tally-$version-1.$TALLY_RPM_ARCH.rpm
    mkdir rpm && (cd rpm && rpm2cpio "$release/$rpm" | cpio -idm --quiet)
    binaries+=("$rpm:rpm/usr/bin/tally")
fi
read -ra oldest <<<"$TALLY_OLDEST"
for binary in "${binaries[@]}"; do
    expect_answers '\n' "the tally of ${binary%%:*} under ${oldest[*]}" "${oldest[@]}" "${binary#*:}"
done
echo "oldest-cpu: the tally of each of ${#binaries[@]} packages answered every case under ${oldest[*]}"
