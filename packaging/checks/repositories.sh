#!/usr/bin/env bash
# apt's and dnf's repository files as the README's install steps put them
# in place: repositories.py beside this says what it checks. No root.
source "$(dirname "$0")/lib.sh"

python3 "$(dirname "$0")/repositories.py" "$dist" "$url" "$source/README.md"
