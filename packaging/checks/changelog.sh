#!/usr/bin/env bash
# CHANGELOG.md as configure, the recipes and the site read it
# (packaging/project.py, in a copy of the source tree): a changelog that
# does not lead to the project's version stops it, saying why; a snapshot
# is dated after the release below it, in Debian's changelog and the date
# that configure takes.
source "$(dirname "$0")/lib.sh"

git clone -q "$source" tree
cd tree
newest=$(grep -m 1 -E '^## [0-9][0-9.]* - [0-9]{4}-[0-9]{2}-[0-9]{2}$' CHANGELOG.md) ||
    fail "CHANGELOG.md has no release heading to start from"
day=${newest##* }
next=$(next_number "$version")
cp CHANGELOG.md CHANGELOG.orig

# The tree with the project's version $1 and $2 in the place of the newest
# release's heading (an awk string, where \n is a line end); prints what
# project.py says, and fails if it passed when $3 is "stops", or stopped
# otherwise.
changelogs() {
    sed -i -E "s/^project\(tally VERSION [0-9.]+ /project(tally VERSION $1 /" CMakeLists.txt
    awk -v heading="$newest" -v top="$2" '!done && $0 == heading { print top; done = 1; next } { print }' \
        CHANGELOG.orig >CHANGELOG.md
    if python3 packaging/project.py texts "$scratch/out" "A <a@example.org>" >said.log 2>&1; then
        [[ $3 != stops ]] || fail "it passed with the heading '$2' and the version $1: $(cat said.log)"
    else
        [[ $3 == stops ]] || fail "it stopped with the heading '$2' and the version $1: $(cat said.log)"
    fi
    cat said.log
}

# The project's version, what stands in the newest heading's place, and
# what the message must say.
while IFS='|' read -r project top says; do
    said=$(changelogs "$project" "$top" stops)
    [[ $said == *"$says"* ]] || fail "with the heading '$top' and the version $project it said '$said', not '$says'"
done <<EOF
$version|## $version - ${day%-*}-32|is dated ${day%-*}-32, which is no day
$version|$newest\n\n## Unreleased|'## Unreleased' belongs at the top
$version|$newest\n\n## $version - $day|stands below $version, which is not newer
$version|## Unreleased\n\n$newest|is not newer than its release $version
$version|## $version ($day)|a release begins '## VERSION - YYYY-MM-DD'
$next|$newest|newest release is '$version', but the project's version is $next
EOF

# A snapshot of a commit dated before the newest release is dated the day
# after it.
export SOURCE_DATE_EPOCH=86400
said=$(changelogs "$next" "## Unreleased\n\n### Fixed\n\n- Next.\n\n$newest" passes)
after=$(date -u -d "$day + 1 day" +%F)
[[ $said == "$after "* ]] || fail "the snapshot is dated '$said', not $after, the day after the release $version"
[[ $(head -n 1 "$scratch/out/changelog") == "tally ($next) UNRELEASED; urgency=medium" ]] ||
    fail "Debian's changelog does not begin with the snapshot: $(head -n 1 "$scratch/out/changelog")"
[[ $(dpkg-parsechangelog -l "$scratch/out/changelog" -S Date) == "$(date -u -R -d "$after")" ]] ||
    fail "Debian's changelog dates the snapshot $(dpkg-parsechangelog -l "$scratch/out/changelog" -S Date)"
echo "changelog: six faults of CHANGELOG.md stop it, each said; a snapshot is dated $after, after $version"
