#!/usr/bin/env bash
# The pages say what the release holds: each console example of the README,
# run as written with this machine's released tally on PATH, prints the
# lines that follow it, and every file of this version that the pages name
# is in the release.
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

pages=("$source/README.md" "$source"/doc/*.md)
version_pattern=${version//./\\.}
named=$(grep -ohE "tally[-_]${version_pattern}[-_.][A-Za-z0-9_.-]*[A-Za-z0-9]" "${pages[@]}" | sort -u)
[[ -n $named ]] || fail "the pages name no file of version $version"
for name in $named; do
    # A name with a placeholder in capitals (ARCH, PROCESSOR) stands for several.
    [[ $name =~ [A-Z]{2,} ]] && continue
    [[ -e $release/$name ]] || fail "the pages name $name, which the release does not hold in $version/"
done

