#!/usr/bin/env bash
# The site's indexes against the files that they name, as apt and dnf read
# them: indexes.py beside this says what it checks. Needs dpkg-deb, rpm
# and zstd; no root.
source "$(dirname "$0")/lib.sh"

python3 "$(dirname "$0")/indexes.py" "$dist"
