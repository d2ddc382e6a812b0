#!/usr/bin/env bash
# The tools of packaging/tools.txt. `tools.sh USE...` prints "TOOL (Debian:
# PACKAGE)" for each tool of those uses that is not on PATH, and fails if
# any is; `tools.sh --packages` prints on one line, sorted and each once,
# every Debian package that the list and the targets' rows name, for CI's
# install step (it needs only jq, which a fresh Debian has).
set -euo pipefail
# Builtins alone find the list and the tools, so that it runs, and names
# them all, on a PATH that has none of them.
here=${BASH_SOURCE[0]%/*}
[[ $here != "${BASH_SOURCE[0]}" ]] || here=.
if [[ ${1-} == --packages ]]; then
    { grep -v '^#' "$here/tools.txt" | cut -d' ' -f2 && jq -r '.[].packages[]' "$here/../cmake/targets.json"; } |
        sort -u | paste -sd' '
    exit
fi
declare -A uses missing
for use; do uses[$use]=1; done
status=0
while read -r tool package use; do
    if [[ $tool != '#'* && -n $use && -v uses[$use] && $tool != - && ! -v missing[$tool] ]] && ! type -P "$tool" >/dev/null; then
        missing[$tool]=1
        echo "$tool (Debian: $package)"
        status=1
    fi
done <"$here/tools.txt"
exit "$status"
