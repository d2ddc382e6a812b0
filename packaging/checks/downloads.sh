#!/usr/bin/env bash
# Every version of every package that the site serves, downloaded through
# apt (this machine's, with lists and a cache of its own) and dnf (into a
# scratch root) as a user's would fetch it, is the release's own file:
# expect_downloads in lib.sh. Needs root and dnf; nothing is installed.
source "$(dirname "$0")/lib.sh"

served=$(public_folder)/site
replace_site "$dist" "$served"
expect_downloads "$served"
echo "downloads: apt and dnf fetch each of the $downloaded packages of every version from the site as the release made it"
