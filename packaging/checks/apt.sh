#!/usr/bin/env bash
# apt, this machine's own, installs this version of tally from the site as
# a file: repository through tally.sources, checked against
# signing-key.asc, and removes it; and refuses the repository once InRelease
# is changed. It reads lists and a cache of its own, so that nothing else is
# fetched or changed.
source "$(dirname "$0")/lib.sh"

! tally_installed || fail "tally is installed already: remove it first"
served=$(public_folder)/site
replace_site "$dist" "$served"
apt_client "$served"
export DEBIAN_FRONTEND=noninteractive
apt-get "${apt_options[@]}" update || fail "apt-get update refused the site"
on_exit dpkg -r tally
apt-get "${apt_options[@]}" install -y "tally=$version" || fail "apt-get install tally=$version failed"
test "$(dpkg-query -W -f='${Version} ${Architecture}' tally)" = "$version $TALLY_DEB_ARCH" ||
    fail "apt installed another tally: $(dpkg-query -W -f='${Version} ${Architecture}' tally)"
test "$(echo '  sodd' | tally)" = "d 2" || fail "tally installed by apt does not answer"
apt-get "${apt_options[@]}" remove -y tally
if tally_installed || [[ -e /usr/bin/tally ]]; then
    fail "apt did not remove tally"
fi

# The repository read once, then with InRelease changed.
sed -i 's/^Date: .*/Date: Thu, 01 Jan 2099 00:00:00 +0000/' "$served/dists/stable/InRelease"
if output=$(apt-get "${apt_options[@]}" update 2>&1); then
    fail "apt-get update passed a changed InRelease: $output"
fi
[[ $output == *BADSIG* ]] || fail "apt-get update failed on a changed InRelease, but not on its signature: $output"
