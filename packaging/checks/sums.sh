#!/usr/bin/env bash
# SHA256SUMS lists every package that the targets' files call for, and no
# other; every sum there and in each package's .sha256 holds; the folder is
# 0755 and its files 0644, as a site serves them.
source "$(dirname "$0")/lib.sh"

cd "$dist"
diff <(sed 's/^[0-9a-f]\{64\}  //' SHA256SUMS | sort) <(printf '%s\n' $TALLY_PACKAGES | sort) ||
    fail "SHA256SUMS does not list the packages of the targets (< listed, > expected)"
sha256sum -c --strict --quiet SHA256SUMS || fail "a package does not match its sum in SHA256SUMS"
for package in $TALLY_PACKAGES; do
    [[ -f $package.sha256 ]] || fail "$package has no .sha256 beside it"
    sha256sum -c --strict --quiet "$package.sha256" || fail "$package does not match $package.sha256"
done
test "$(stat -c %a .)" = 755 || fail "$dist is not 0755"
odd=$(find . -type f ! -perm 0644)
[[ -z $odd ]] || fail "files that are not 0644: $odd"
odd=$(find . -type d ! -perm 0755)
[[ -z $odd ]] || fail "folders that are not 0755: $odd"
