#!/usr/bin/env bash
# apt, this machine's own, installs tally from the site as a file:
# repository through tally.sources, checked against signing-key.asc, and
# removes it; and refuses the repository once InRelease is changed. It
# reads lists and a cache of its own, so that nothing else is fetched or
# changed.
source "$(dirname "$0")/lib.sh"

status=$(dpkg-query -W -f='${db:Status-Status}' tally 2>/dev/null || true)
[[ $status != installed ]] || fail "tally is installed already: remove it first"
# apt reads a file: repository as a user of its own: a copy of the site
# where any user may read it, since dist/ may stand in a private folder.
chmod 755 "$scratch"
cp -r "$dist" site
cp "$dist/signing-key.asc" tally.asc
chmod -R a+rX site tally.asc
apt_client() {
    rm -rf apt
    mkdir -p apt/sources apt/lists/partial apt/cache/archives/partial
    chmod -R 755 apt
    sed -e "s|^URIs: .*|URIs: file:$1|" -e "s|^Signed-By: .*|Signed-By: $scratch/tally.asc|" "$dist/tally.sources" \
        >apt/sources/tally.sources
}
apt=(apt-get -o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$scratch/apt/sources"
    -o Dir::State::Lists="$scratch/apt/lists" -o Dir::Cache="$scratch/apt/cache" -o APT::Update::Error-Mode=any)
export DEBIAN_FRONTEND=noninteractive
apt_client "$scratch/site"
"${apt[@]}" update || fail "apt-get update refused the site"
on_exit dpkg -r tally
"${apt[@]}" install -y tally || fail "apt-get install tally failed"
test "$(dpkg-query -W -f='${Version} ${Architecture}' tally)" = "$version $TALLY_DEB_ARCH" ||
    fail "apt installed another tally: $(dpkg-query -W -f='${Version} ${Architecture}' tally)"
test "$(echo '  sodd' | tally)" = "d 2" || fail "tally installed by apt does not answer"
"${apt[@]}" remove -y tally
status=$(dpkg-query -W -f='${db:Status-Status}' tally 2>/dev/null || true)
[[ $status != installed && ! -e /usr/bin/tally ]] || fail "apt did not remove tally"

# The repository read once, then with InRelease changed.
sed -i 's/^Date: .*/Date: Thu, 01 Jan 2099 00:00:00 +0000/' site/dists/stable/InRelease
apt_client "$scratch/site"
if output=$("${apt[@]}" update 2>&1); then
    fail "apt-get update passed a changed InRelease: $output"
fi
[[ $output == *BADSIG* ]] || fail "apt-get update failed on a changed InRelease, but not on its signature: $output"
