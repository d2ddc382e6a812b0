#!/usr/bin/env bash
# The release's apt repository refuses to be stale: its Release is dated at
# signing, within the last day, and valid for TALLY_VALID_DAYS (21 unless
# set) after that; it says Acquire-By-Hash and every index that it lists is
# under by-hash/SHA256/ with those bytes. apt (this machine's, with lists of
# its own: no root needed, nothing installed) takes it now, refuses it under
# faketime once past its Valid-Until, and takes it again at that time once
# the re-sign command has run on a copy, which changes only the Release and
# its signatures, the Release listing the indexes that the first listed.
# tally.repo has dnf look for new metadata within hours.
# Needs faketime and gpg; some seconds.
source "$(dirname "$0")/lib.sh"
: "${TALLY_DIST:?}" "${TALLY_SOURCE:?}" "${TALLY_SIGNING_KEY:?}"
private_gnupg
dist=$TALLY_DIST
valid_days=${TALLY_VALID_DAYS:-21}

[[ $(release_field "$dist" Acquire-By-Hash) == yes ]] || fail "Release does not say Acquire-By-Hash: yes"
date=$(date -u -d "$(release_field "$dist" Date)" +%s) || fail "Release has no Date that date reads"
until=$(date -u -d "$(release_field "$dist" Valid-Until)" +%s) || fail "Release has no Valid-Until that date reads"
now=$(date -u +%s)
((date <= now + 300 && date > now - 86400)) ||
    fail "Release's Date, $(release_field "$dist" Date), is not the time it was signed, within the last day"
((until - date == valid_days * 86400)) ||
    fail "Release is valid for $(((until - date) / 86400)) days, not $valid_days"

# Each index that the Release in $1 lists, by its hash and name.
listed() {
    awk '/^SHA256:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $1, $3 }' "$1/dists/stable/Release"
}
indexes=$(listed "$dist")
[[ -n $indexes ]] || fail "Release lists no index under SHA256"
while read -r sum name; do
    file=$dist/dists/stable/$name
    [[ $(sha256sum "$file" | cut -d ' ' -f 1) == "$sum" ]] || fail "$name is not what Release lists"
    cmp -s "$file" "$(dirname "$file")/by-hash/SHA256/$sum" || fail "$name is not under by-hash/SHA256/$sum"
done <<<"$indexes"

grep -Eqx 'metadata_expire=[0-9]+h' "$dist/tally.repo" || fail "tally.repo sets no metadata_expire in hours"

served=$(public_folder)/site
replace_site "$dist" "$served"
apt_client "$served"
output=$(apt-get "${apt_options[@]}" update 2>&1) || fail "apt-get update refused the release's repository: $output"
days=$(((until - now) / 86400 + 2))
if output=$(days_on "$days" apt-get "${apt_options[@]}" update 2>&1); then
    fail "apt-get update took the Release $days days on, past its Valid-Until: $output"
fi
[[ $output == *expired* ]] || fail "apt-get update refused a Release past its Valid-Until, but not as expired: $output"
days_on "$days" python3 "$TALLY_SOURCE/packaging/site.py" resign "$served" "TALLY_SIGNING_KEY=$TALLY_SIGNING_KEY" \
    >resign.log 2>&1 || fail "the re-sign command failed: $(cat resign.log)"
chmod -R a+rX "$served"
output=$(days_on "$days" apt-get "${apt_options[@]}" update 2>&1) ||
    fail "apt-get update refused the re-signed Release $days days on: $output"
[[ $(listed "$served") == "$indexes" ]] ||
    fail "the re-signed Release lists $(listed "$served" | cut -d ' ' -f 2 | paste -sd ' '), not what the first listed"
diff -r -q -x Release -x InRelease -x Release.gpg "$dist" "$served" >/dev/null ||
    fail "the re-sign command changed more than Release and its signatures: $(diff -r -q -x Release -x InRelease -x Release.gpg "$dist" "$served")"
echo "site-freshness: Release dated at signing, valid $valid_days days, by hash; refused $days days on, taken again once re-signed"
