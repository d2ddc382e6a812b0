# shellcheck shell=bash
# lintian at every level on a .changes of the Debian recipe: fails on any
# tag at E, W, I or P that the Debian recipe's section of doc/packaging.md
# (in the sources at $2) does not name, as `TAG`. Sourced after lib.sh;
# the log is lintian.log, each tag that it shows printed for the check's
# output.
lintian_justified() {
    local changes=$1 doc=$2/doc/packaging.md line tag unjustified=""
    lintian -EviIL +pedantic "$changes" >lintian.log 2>&1 || fail "lintian could not check $changes: $(cat lintian.log)"
    while IFS= read -r line; do
        [[ $line =~ ^([EWIPXO]):\ [^:]+:\ ([a-z0-9][a-z0-9+.-]*) ]] || continue
        echo "lintian: $line"
        tag=${BASH_REMATCH[2]}
        [[ ${BASH_REMATCH[1]} == [EWIP] ]] || continue
        grep -qF "\`$tag\`" "$doc" || unjustified+=" $tag"
    done <lintian.log
    [[ -z $unjustified ]] || fail "lintian shows tags that doc/packaging.md does not justify:$unjustified"
}
