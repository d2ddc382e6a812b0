#!/usr/bin/env bash
# The whole release, from the source tree, with the settings of
# doc/building.md's table:
#
#   packaging/release.sh [TALLY_NAME=VALUE ...]
#
# It names the Debian packages of the tools missing (tools.sh's, and each
# target's compiler and emulator); makes each target of cmake/targets.json
# anew in build-release/NAME, configured, built, tested and packed, its log
# in build-release/NAME.log, N at once; then the source tarball; gathers the
# packages, their .sha256 files and SHA256SUMS into a site (site.py) beside
# every version of the site before; and configures the checks in
# build-release/checks. A failed step stops it; a failed target, once those
# beside it have ended, is named with its log. dist/ changes only at the
# end, whole, so a release that stops leaves the one before as it was; its
# files are 0644 and its folders 0755, whatever the umask. It installs
# nothing.
set -euo pipefail
caller=$PWD
cd -P "${0%/*}/.."
die() {
    echo "release: $1" >&2
    exit 1
}
stop() { die "nothing was built, since $1"; }
trap 'die "$BASH_COMMAND failed, so no release was made"' ERR

# Each setting stays one argument, whatever it holds; those of the release
# and the site alone reach no target.
declare -A s
settings=() site=() failed=() all='' systems=''
for arg; do
    [[ $arg == TALLY_?*=* ]] || stop "'$arg' is not a setting, TALLY_NAME=VALUE"
    s[${arg%%=*}]=${arg#*=}
    [[ $arg =~ ^TALLY_(TARGETS|RELEASE_JOBS|SIGNING_KEY|PREVIOUS_SITE|SNAPSHOT|VALID_DAYS)= ]] || settings+=("-D$arg")
    [[ ! $arg =~ ^TALLY_(RELEASE_URL|SIGNING_KEY|VALID_DAYS)= ]] || site+=("$arg")
done
key=${s[TALLY_SIGNING_KEY]-}

snapshot=OFF
while read -r line && [[ $line != '## '* ]]; do :; done <CHANGELOG.md
if [[ $line == '## Unreleased' ]]; then
    [[ ${s[TALLY_SNAPSHOT]-} == ON ]] ||
        stop "CHANGELOG.md's newest section is Unreleased: give it a version and date, or make a snapshot with TALLY_SNAPSHOT=ON"
    snapshot=ON
    echo "release: a snapshot, not a release"
fi

mapfile -t missing < <(packaging/tools.sh build release site ${key:+signing})
declare -A rows
while IFS=$'\t' read -r name row; do
    rows[$name]=$row all+=,$name
done < <(jq -r '.[] | [.name, if .rpm_arch or .system == "Windows" then .system else "-" end,
    ([.compiler // "c++", .emulator[0] // (select(.compiler and .system == "Linux") | .oldest[0])] | join(" ")),
    (.packages // [] | join(" "))] | @tsv' cmake/targets.json)
IFS=, read -ra targets <<<"${s[TALLY_TARGETS]-${all#,}}"
for target in "${targets[@]}"; do
    [[ -v rows[$target] ]] || stop "TALLY_TARGETS names '$target', none of ${all#,}"
    IFS=$'\t' read -r kind tools packages <<<"${rows[$target]}"
    systems+=" $kind"
    for tool in $tools; do
        command -v "$tool" >/dev/null || missing+=("$tool (Debian: $packages), for $target")
    done
done
# Targets that do not make the site's packages would stop the release only
# once all were built.
[[ $systems == *Linux* && $systems == *Windows* ]] ||
    stop "the site is made of a Linux target's .deb and .rpm and of the Windows .zip, and the targets given (${s[TALLY_TARGETS]-}) do not make both"
((${#missing[@]} == 0)) || stop "these are missing:$(printf '\n  %s' "${missing[@]}")"

# Only the shell and jq have run so far, so that missing tools are named
# first. A release stopped between its last two renames left the one before
# here.
[[ -e dist || ! -e dist.previous ]] || mv dist.previous dist
rm -rf dist.partial dist.previous
old=${s[TALLY_PREVIOUS_SITE]-$PWD/dist}
[[ -v s[TALLY_PREVIOUS_SITE] || -e dist ]] || old=
[[ -z $old || $old == /* ]] || old=$caller/$old
[[ -z $old || -d $old ]] || stop "the previous site, $old, is not a folder"
site+=("TALLY_SNAPSHOT=$snapshot" "TALLY_PREVIOUS_SITE=$old")
[[ -z $key ]] || gpg --batch --list-secret-keys -- "$key" &>/dev/null || stop "gpg has no secret key '$key'"

# nproc counts only the processors that taskset or a container leaves.
cpus=$(nproc)
jobs=${s[TALLY_RELEASE_JOBS]-$cpus}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || stop "TALLY_RELEASE_JOBS, '$jobs', is not a number"
((jobs <= ${#targets[@]})) || jobs=${#targets[@]}
share=$(((cpus + jobs - 1) / jobs))
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL-$share} CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL-$share}
echo "release: ${#targets[@]} targets, $jobs at once, $CMAKE_BUILD_PARALLEL_LEVEL build and $CTEST_PARALLEL_LEVEL test jobs each"

# Nothing of an earlier build, the suite's nested one included, plays a
# part, and packages/ holds only what CPack makes now.
make_target() (
    rm -rf "build-release/$1"
    mkdir -p "build-release/$1"
    cd "build-release/$1"
    exec >"../$1.log" 2>&1
    set -x
    cmake --preset "$1" -B . -S ../.. "${settings[@]}"
    cmake --build .
    ctest --output-on-failure --no-tests=error
    cpack
)
declare -A running=()
reap() {
    wait -n -p pid || failed+=("${running[$pid]}")
    unset "running[$pid]"
}
for target in "${targets[@]}"; do
    while ((${#running[@]} >= jobs)); do reap; done
    ((${#failed[@]} == 0)) || break
    make_target "$target" &
    running[$!]=$target
done
while ((${#running[@]})); do reap; done
for target in "${failed[@]}"; do
    echo "release: $target failed; its log, build-release/$target.log, ends:" >&2
    { echo && cat "build-release/$target.log"; } | tail -c 4001 | tail -n +2 >&2
done
((${#failed[@]} == 0)) || die "no release was made, since targets failed: ${failed[*]}"

# The source tarball is listed in SHA256SUMS, and so signed with it.
(cd "build-release/${targets[0]}" && cpack --config CPackSourceConfig.cmake)
mkdir dist.partial
for target in "${targets[@]}"; do
    for sum in "build-release/$target/packages/"*.sha256; do
        cp -p "${sum%.sha256}" "$sum" dist.partial
    done
done
(cd dist.partial && LC_ALL=C GLOBIGNORE='*.sha256' && sha256sum -- * >SHA256SUMS)
python3 packaging/site.py make dist.partial "${site[@]}"
find dist.partial -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +

[[ ! -e dist ]] || mv dist dist.previous
mv dist.partial dist
rm -rf dist.previous build-release/checks
trap 'die "the release is in $PWD/dist, but its checks cannot run"' ERR
cmake -S packaging/checks -B build-release/checks "-DTALLY_DIST=$PWD/dist" "${@/#/-D}"
echo "release: made $PWD/dist"
