#!/usr/bin/env bash
# `tools.sh USE...` prints "TOOL (Debian: PACKAGE)" for each tool of those
# uses in tools.txt that is not on PATH, and fails if any is; `tools.sh
# --packages` prints on one line every Debian package that the list and the
# targets' rows name, for CI's install step, with nothing but jq installed.
set -euo pipefail
# Builtins alone find the list and the tools, so that it runs, and names
# them all, on a PATH that has none of them.
here=${BASH_SOURCE[0]%/*}
[[ $here != "${BASH_SOURCE[0]}" ]] || here=.
if [[ ${1-} == --packages ]]; then
    { awk '!/^#/ && NF { print $2 }' "$here/tools.txt" && jq -r '.[].packages[]' "$here/../cmake/targets.json"; } |
        sort -u | paste -sd' '
    exit
fi
declare -A wanted known missing=()
for use; do wanted[$use]=1; done
while read -r tool package use; do
    [[ $tool != '#'* && -n $use ]] || continue
    known[$use]=1
    if [[ -v wanted[$use] && $tool != - && ! -v missing[$tool] ]] && ! type -P "$tool" >/dev/null; then
        missing[$tool]=1
        echo "$tool (Debian: $package)"
    fi
done <"$here/tools.txt"
# A use misspelt would otherwise find nothing missing.
for use; do
    [[ -v known[$use] ]] || { echo "tools.sh: no tool of tools.txt is for '$use'" >&2; exit 2; }
done
((${#missing[@]} == 0))
