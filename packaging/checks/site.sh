#!/usr/bin/env bash
# dist/ as a site: this version's folder holds just its packages, their
# .sha256 files, its signed SHA256SUMS, the source tarball's signature and
# its page; beside the versions' folders
# stand just the site's files; the apt repository indexes every
# architecture of the targets, this version's .deb among each one's, and
# the dnf repository this version's signed .rpm files; apt's and dnf's
# sources name the release's address.
source "$(dirname "$0")/lib.sh"

cd "$dist"
diff <(find . -mindepth 1 -maxdepth 1 -printf '%P\n' | grep -vxE '[0-9]+(\.[0-9]+)*' | sort) - <<'EOT' ||
dists
index.html
rpm
signing-key.asc
tally.json
tally.repo
tally.sources
winget
EOT
    fail "beside the versions' folders the site does not hold just its files (< found, > expected)"
diff <(find "$version" -mindepth 1 -maxdepth 1 -printf '%P\n' | sort) <(printf '%s\n' SHA256SUMS SHA256SUMS.asc \
    index.html "tally-$version.tar.gz.asc" "${packages[@]}" "${packages[@]/%/.sha256}" | sort) ||
    fail "$version/ does not hold just its packages, their .sha256 files, SHA256SUMS, the tarball's signature and its page (< found, > expected)"

architectures=$(printf '%s\n' "${deb_arches[@]}" | sort | tr '\n' ' ')
architectures=${architectures% }
for file in Release InRelease Release.gpg; do
    [[ -f dists/stable/$file ]] || fail "the apt repository has no $file"
done
[[ $(release_field "$dist" Architectures) == "$architectures" ]] ||
    fail "the apt repository's Release names '$(release_field "$dist" Architectures)', not '$architectures'"
for arch in $architectures; do
    for index in Packages Packages.gz; do
        [[ -f dists/stable/main/binary-$arch/$index ]] || fail "the apt repository has no $index for $arch"
    done
    grep -qx "Filename: $version/tally_${version}_$arch.deb" "dists/stable/main/binary-$arch/Packages" ||
        fail "apt's index for $arch does not name $version/tally_${version}_$arch.deb"
done
for package in $TALLY_PACKAGES; do
    [[ $package != *.rpm ]] || [[ -f rpm/$package ]] || fail "the dnf repository lacks the signed $package"
done
[[ -f rpm/repodata/repomd.xml && -f rpm/repodata/repomd.xml.asc ]] || fail "the dnf repository has no signed repomd.xml"
grep -qx "URIs: $url" tally.sources || fail "tally.sources does not name $url"
grep -qx "baseurl=$url/rpm" tally.repo || fail "tally.repo does not name $url/rpm"
grep -qx "gpgkey=$url/signing-key.asc" tally.repo || fail "tally.repo does not name $url/signing-key.asc"
