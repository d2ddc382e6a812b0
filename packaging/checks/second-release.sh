#!/usr/bin/env bash
# The next release, as a publisher makes it, in a scratch copy of the source
# tree: the next version with its changelog entry, released over a copy of
# the signed release under test, the first. The second site keeps every file
# of the first but the indexes, byte for byte, and each version's signed
# SHA256SUMS verifies; apt (this machine's, with lists of its own) and dnf
# (in a scratch root) each install the first version from the first site,
# upgrade to the second from the second site, and install the first again
# from there; a Release past its Valid-Until is refused, under faketime, and
# taken again once the re-sign command has run at that time. The second
# site's indexes match both versions' files, and apt and dnf download each
# package of both as the releases made them.
#
# Needs root, this machine's dpkg database (apt installs tally here and
# removes it), dnf, faketime and the release's tools; some minutes. The
# targets of the next release are TALLY_CHECK_TARGETS's, this machine's and
# Windows unless the suite's settings say otherwise.
source "$(dirname "$0")/lib.sh"
: "${TALLY_SOURCE:?}" "${TALLY_RELEASE_URL:?}" "${TALLY_MAINTAINER:?}" "${TALLY_SIGNING_KEY:?}"
targets=${TALLY_CHECK_TARGETS:?the targets to release, commas between them}
work=$PWD

private_gnupg

! tally_installed || fail "tally is installed on this machine already: this check installs and removes it"

# What git tracks, as the tree has it now, or outside a checkout the tree
# without its builds and releases.
source_copy=$work/source
mkdir -p "$source_copy"
if git -C "$TALLY_SOURCE" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$TALLY_SOURCE" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$source_copy"
else
    tar -C "$TALLY_SOURCE" --exclude='./build*' --exclude='./dist*' -cf - . | tar -xf - -C "$source_copy"
fi
cd "$source_copy"
first=$(sed -n 's/^project(tally VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ $first == "$version" ]] || fail "the tree's version, '$first', is not the release's, $version"
site1=$work/site-$first
cp -a "$dist" "$site1"

# The next version, as a publisher writes it: its number and its entry.
second=$(next_number "$first")
next_version "$first" "$second"
log=$work/release-$second.log
if ! packaging/release.sh TALLY_TARGETS="$targets" TALLY_RELEASE_URL="$TALLY_RELEASE_URL" TALLY_MAINTAINER="$TALLY_MAINTAINER" \
    TALLY_SIGNING_KEY="$TALLY_SIGNING_KEY" TALLY_PREVIOUS_SITE="$site1" \
    ${TALLY_VALID_DAYS:+TALLY_VALID_DAYS="$TALLY_VALID_DAYS"} >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "the release of $second failed; its log is $log"
fi
site2=$source_copy/dist

# Every file of the first site but the indexes over all versions, as it was.
made_anew='^\./(dists/stable/(Release|InRelease|Release\.gpg|main/binary-[^/]+/Packages(\.gz)?)|rpm/repodata/.*|tally\.(sources|repo|json)|signing-key\.asc|index\.html)$'
kept=$(cd "$site1" && find . -type f | grep -Ev "$made_anew" | sort)
[[ -n $kept ]] || fail "the first site holds nothing to keep"
(cd "$site1" && xargs sha256sum <<<"$kept") >"$work/kept.sums"
(cd "$site2" && sha256sum -c --quiet --strict "$work/kept.sums") ||
    fail "the second site changed or lost files of the first"
for version in "$first" "$second"; do
    [[ -f $site2/$version/SHA256SUMS && -f $site2/$version/SHA256SUMS.asc ]] ||
        fail "the second site has no signed SHA256SUMS in $version/"
done
check_sums "$site2"
[[ $(release_field "$site2" Architectures) == *amd64* ]] || fail "the second site's apt repository has no amd64"

# Both sites served where any user may read them: site/ first holds the
# first, then the second.
served=$(public_folder)/site
replace_site "$site1" "$served"

# apt: the first version from the first site, then the upgrade, then the
# first again from the second site.
apt_client "$served"
apt-get "${apt_options[@]}" update >"$work/apt.log" 2>&1 || fail "apt-get update failed on the first site: $(cat "$work/apt.log")"
on_exit dpkg -r tally
DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install -y tally >>"$work/apt.log" 2>&1 ||
    fail "apt could not install tally from the first site: $(tail -n 20 "$work/apt.log")"
test "$(dpkg-query -W -f='${Version}' tally)" = "$first" || fail "apt installed another tally than $first"
replace_site "$site2" "$served"
apt-get "${apt_options[@]}" update >>"$work/apt.log" 2>&1 || fail "apt-get update failed on the second site"
madison=$(apt-cache "${apt_options[@]}" madison tally)
[[ $madison == *" $first |"* && $madison == *" $second |"* ]] || fail "apt does not list both versions: $madison"
DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" upgrade -y >>"$work/apt.log" 2>&1 ||
    fail "apt-get upgrade failed: $(tail -n 20 "$work/apt.log")"
test "$(dpkg-query -W -f='${Version}' tally)" = "$second" || fail "apt-get upgrade did not bring $second"
test "$(echo '  sodd' | tally)" = "d 2" || fail "tally $second installed by apt does not answer"
DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install -y --allow-downgrades "tally=$first" \
    >>"$work/apt.log" 2>&1 || fail "apt could not install tally=$first from the second site"
test "$(dpkg-query -W -f='${Version}' tally)" = "$first" || fail "apt did not go back to $first"
DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" remove -y tally >>"$work/apt.log" 2>&1

# A Release past its Valid-Until is refused, and taken again once re-signed
# at that time; faketime moves the clock of apt and of the re-sign alike.
until=$(date -u -d "$(release_field "$served" Valid-Until)" +%s)
days=$(((until - $(date -u +%s)) / 86400 + 2))
if output=$(days_on "$days" apt-get "${apt_options[@]}" update 2>&1); then
    fail "apt-get update took a Release $days days on, past its Valid-Until: $output"
fi
[[ $output == *expired* ]] || fail "apt-get update refused a Release past its Valid-Until, but not as expired: $output"
days_on "$days" python3 "$source_copy/packaging/site.py" resign "$served" "TALLY_SIGNING_KEY=$TALLY_SIGNING_KEY" \
    >"$work/resign.log" 2>&1 || fail "the re-sign command failed: $(cat "$work/resign.log")"
chmod -R a+rX "$served"
output=$(days_on "$days" apt-get "${apt_options[@]}" update 2>&1) ||
    fail "apt-get update refused the re-signed Release $days days on: $output"
(cd "$served" && find . -type f ! -path './dists/stable/Release' ! -path './dists/stable/InRelease' \
    ! -path './dists/stable/Release.gpg' -print0 | sort -z | xargs -0 sha256sum) >"$work/resigned.sums"
(cd "$site2" && sha256sum -c --quiet --strict "$work/resigned.sums") || fail "the re-sign command changed more than Release"

# dnf: the same steps in a scratch root.
replace_site "$site1" "$served"
dnf_client "$served"
dnf "${dnf_options[@]}" install tally >"$work/dnf.log" 2>&1 || fail "dnf could not install tally from the first site"
test "$(rpm --root "$root" -q --qf '%{VERSION}' tally)" = "$first" || fail "dnf installed another tally than $first"
replace_site "$site2" "$served"
listed=$(dnf "${dnf_options[@]}" --refresh list --showduplicates tally 2>>"$work/dnf.log")
[[ $listed == *" $first-1 "* && $listed == *" $second-1 "* ]] || fail "dnf does not list both versions: $listed"
dnf "${dnf_options[@]}" upgrade >>"$work/dnf.log" 2>&1 || fail "dnf upgrade failed: $(tail -n 20 "$work/dnf.log")"
test "$(rpm --root "$root" -q --qf '%{VERSION}' tally)" = "$second" || fail "dnf upgrade did not bring $second"
test "$(echo '  sodd' | chroot "$root" /usr/bin/tally)" = "d 2" || fail "tally $second installed by dnf does not answer"
dnf "${dnf_options[@]}" downgrade "tally-$first" >>"$work/dnf.log" 2>&1 || fail "dnf could not install tally-$first again"
test "$(rpm --root "$root" -q --qf '%{VERSION}' tally)" = "$first" || fail "dnf did not go back to $first"
# Both versions' packages, as the second site's indexes list them and as
# apt and dnf fetch them from it.
python3 "$(dirname "$0")/indexes.py" "$site2" || fail "the second site's indexes do not match its files"
replace_site "$site2" "$served"
(cd "$work" && expect_downloads "$served")
# The pages: the first version's kept (above), the second's added, and the
# top one made anew over both.
cmp -s "$site1/$first/index.html" "$site2/$first/index.html" || fail "the second site changed the page of $first"
[[ -f $site2/$second/index.html ]] || fail "the second site has no page of $second"
for version in "$first" "$second"; do
    grep -qF "href=\"$version/\"" "$site2/index.html" || fail "the second site's page does not link $version/"
done
TALLY_DIST=$site2 TALLY_VERSION=$second bash "$(dirname "$0")/pages.sh" >"$work/pages.log" 2>&1 ||
    fail "the second site's pages do not pass the pages check: $(cat "$work/pages.log")"
echo "second-release: $first then $second ($targets): the site kept $first, apt and dnf upgraded and went back, and a stale Release was refused until re-signed"
