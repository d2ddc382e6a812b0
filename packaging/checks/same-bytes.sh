#!/usr/bin/env bash
# Every target's packages and the source tarball made again from a clone of
# the source, by another user under umask 077, in another time zone and
# locale, at a deeper path on a tmpfs: the release's bytes, as SHA256SUMS
# lists them.
source "$(dirname "$0")/lib.sh"

[[ $(id -u) == 0 ]] || fail "this check must run as root: it mounts a tmpfs and builds as nobody"
chmod 755 "$scratch"
mkdir elsewhere
mount -t tmpfs tmpfs elsewhere
on_exit umount "$scratch/elsewhere"
tree=$scratch/elsewhere/another/deeper/folder
git clone -q "$source" "$tree"
chown -R nobody:nogroup elsewhere
(cd / && su nobody -s /bin/bash -c "umask 077 && cd '$tree' &&
    export HOME='$scratch/elsewhere' TZ=Asia/Tokyo LC_ALL=fr_FR.UTF-8 && for target in $TALLY_TARGETS; do
        cmake --preset \$target -B build-elsewhere/\$target -DBUILD_TESTING=OFF -DTALLY_MAINTAINER='$TALLY_MAINTAINER' \
            -DTALLY_RELEASE_URL='$url' && cmake --build build-elsewhere/\$target -j ${TALLY_CHECK_JOBS:-4} &&
            (cd build-elsewhere/\$target && cpack) || exit 1
    done && cd build-elsewhere/${TALLY_TARGETS%% *} && cpack --config CPackSourceConfig.cmake" >build.log 2>&1) || fail "the packages could not be made elsewhere: $(tail -n 50 build.log)"
cat "$tree"/build-elsewhere/*/packages/*.sha256 | sort -k2 >elsewhere.sums
diff elsewhere.sums <(sort -k2 "$release/SHA256SUMS") ||
    fail "another user, folder and file system made other packages (< there, > the release)"
