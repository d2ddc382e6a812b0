#!/usr/bin/env bash
# The sums, sizes, addresses and files that the site's pages show, against
# the site: page-facts.py beside this says what it checks. No root.
source "$(dirname "$0")/lib.sh"

python3 "$(dirname "$0")/page-facts.py" "$dist" "$url" "$version"
