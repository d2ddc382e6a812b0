#!/usr/bin/env bash
# This version's SHA256SUMS lists every package that the targets' rows
# call for, and no other; every sum there and in each package's .sha256
# holds; the site's folders are 0755 and its files 0644, as it is served.
source "$(dirname "$0")/lib.sh"

cd "$release"
diff <(sed 's/^[0-9a-f]\{64\}  //' SHA256SUMS | sort) <(printf '%s\n' "${packages[@]}" | sort) ||
    fail "$version/SHA256SUMS does not list the packages of the targets (< listed, > expected)"
sha256sum -c --strict --quiet SHA256SUMS || fail "a package does not match its sum in $version/SHA256SUMS"
for package in "${packages[@]}"; do
    [[ -f $package.sha256 ]] || fail "$package has no .sha256 beside it"
    sha256sum -c --strict --quiet "$package.sha256" || fail "$package does not match $package.sha256"
done
cd "$dist"
odd=$(find . -type f ! -perm 0644)
[[ -z $odd ]] || fail "files that are not 0644: $odd"
odd=$(find . -type d ! -perm 0755)
[[ -z $odd ]] || fail "folders that are not 0755: $odd"
