#!/usr/bin/env bash
# The pages say what the release holds: each console example of the README,
# run as written with this machine's released tally on PATH, prints the
# lines that follow it, and every file and place of the release that the
# pages name is in it.
source "$(dirname "$0")/lib.sh"

folder=tally-$version-linux-$TALLY_UNAME
tar -xzf "$release/$folder.tar.gz"
bin=$scratch/$folder/bin

check_examples() {
    local page=$1 in_block=0 command="" expected="" line
    run_example() {
        local got
        [[ -n $command ]] || return 0
        got=$(cd "$scratch" && PATH=$bin:$PATH bash -o pipefail -c "$command" 2>&1) ||
            fail "$page: '$command' failed: $got"
        [[ $got == "$expected" ]] || fail "$page: '$command' wrote '$got', not '$expected'"
        command=""
    }
    while IFS= read -r line; do
        if [[ $line == '```console' ]]; then
            in_block=1
        elif ((in_block)) && [[ $line == '```' ]]; then
            run_example
            in_block=0
        elif ((in_block)) && [[ $line == '$ '* ]]; then
            run_example
            command=${line#\$ }
            expected=""
        elif ((in_block)); then
            expected+=${expected:+$'\n'}$line
        fi
    done <"$page"
}
check_examples "$source/README.md"

# The pages write each file of a version with VERSION in its place, so that
# a version bump leaves them true: every such name, with this version put
# in, is a file of the release, and no page writes a version by hand.
pages=("$source/README.md" "$source"/doc/*.md)
# grep finds none: the check's own message says so, not pipefail.
named=$(grep -ohE 'tally[-_]VERSION[-_.][A-Za-z0-9_.-]*[A-Za-z0-9]' "${pages[@]}" | sort -u || true)
[[ -n $named ]] || fail "the pages name no file of the release as tally-VERSION..."
for name in $named; do
    # A name with a placeholder in capitals (ARCH, PROCESSOR) stands for several.
    [[ ${name//VERSION/} =~ [A-Z]{2,} ]] && continue
    [[ -e $release/${name//VERSION/$version} ]] ||
        fail "the pages name $name, which the release does not hold as ${name//VERSION/$version} in $version/"
done
# The pages write the site's address as the placeholder that the README
# tells users to replace; every place on the site that they name under it
# (the winget manifests' folder, which the publisher's id names, among
# them) is in the release's site.
places=$(grep -ohE 'https://example\.org/tally/[A-Za-z0-9_.~/-]*[A-Za-z0-9_~/]' "${pages[@]}" | sort -u || true)
[[ -n $places ]] || fail "the pages name no place on the site"
for place in $places; do
    path=${place#https://example.org/tally/}
    [[ -e $dist/${path//VERSION/$version} ]] || fail "the pages name $place, which the site does not hold"
done
version_pattern=${version//./\\.}
if by_hand=$(grep -nE "(^|[^0-9.])$version_pattern([^0-9]|$)|tally[-_][0-9]+\.[0-9]+\.[0-9]+" "${pages[@]}"); then
    fail "the pages write a version by hand, where VERSION should stand: $by_hand"
fi
