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
read -ra targets <<<"$TALLY_TARGETS"
# The settings reach the build as arguments, never inside its script, so
# that a maintainer or an address holding quotes or a command is only data.
# shellcheck disable=SC2016 # the script is nobody's shell's to expand
(cd / && runuser -u nobody -- env HOME="$scratch/elsewhere" TZ=Asia/Tokyo LC_ALL=fr_FR.UTF-8 bash -c '
    set -e
    umask 077
    tree=$1 maintainer=$2 url=$3 jobs=$4
    shift 4
    cd "$tree"
    for target in "$@"; do
        cmake --preset "$target" -B "build-elsewhere/$target" -DBUILD_TESTING=OFF -DTALLY_MAINTAINER="$maintainer" \
            -DTALLY_RELEASE_URL="$url"
        cmake --build "build-elsewhere/$target" -j "$jobs"
        (cd "build-elsewhere/$target" && cpack)
    done
    # The source tarball, from the build of the first target.
    cd "build-elsewhere/$1" && cpack --config CPackSourceConfig.cmake' \
    build "$tree" "$TALLY_MAINTAINER" "$url" "${TALLY_CHECK_JOBS:-4}" "${targets[@]}") >build.log 2>&1 ||
    fail "the packages could not be made elsewhere: $(tail -n 50 build.log)"
cat "$tree"/build-elsewhere/*/packages/*.sha256 | sort -k2 >elsewhere.sums
diff elsewhere.sums <(sort -k2 "$release/SHA256SUMS") ||
    fail "another user, folder and file system made other packages (< there, > the release)"
