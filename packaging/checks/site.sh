#!/usr/bin/env bash
# dist/ as a site: beside the packages, just the site's files; the apt
# repository indexes every architecture of the targets; apt's and dnf's
# sources name the release's address; Scoop's and winget's manifests name
# the .zip at that address with its hash, and tally.exe where it is.
source "$(dirname "$0")/lib.sh"

cd "$dist"
diff <(ls | grep -v '\.sha256$' | grep -vxF -f <(sed 's/^[0-9a-f]*  //' SHA256SUMS)) - <<'EOT' ||
SHA256SUMS
SHA256SUMS.asc
dists
rpm
signing-key.asc
tally.json
tally.repo
tally.sources
winget
EOT
    fail "dist/ does not hold the site expected beside the packages (< found, > expected)"
architectures=$(printf '%s\n' $TALLY_DEB_ARCHES | sort | tr '\n' ' ')
architectures=${architectures% }
(cd dists && find . -type f | sed 's|^\./||' | sort) |
    expect_files stable/{InRelease,Release,Release.gpg} \
        $(for arch in $architectures; do echo stable/main/binary-$arch/Packages{,.gz}; done)
grep -qx "Architectures: $architectures" dists/stable/Release ||
    fail "the apt repository's Release does not name the architectures $architectures"
for arch in $architectures; do
    grep -qx "Filename: tally_${version}_$arch.deb" "dists/stable/main/binary-$arch/Packages" ||
        fail "apt's index for $arch does not name tally_${version}_$arch.deb"
done
grep -qx "URIs: $url" tally.sources || fail "tally.sources does not name $url"
grep -qx "baseurl=$url/rpm" tally.repo || fail "tally.repo does not name $url/rpm"
grep -qx "gpgkey=$url/signing-key.asc" tally.repo || fail "tally.repo does not name $url/signing-key.asc"

zip=$(ls tally-"$version"-windows-*.zip)
zip_sum=$(sha256sum "$zip" | cut -d ' ' -f 1)
zip_files=$(cmake -E tar tf "$zip")
scoop=$(jq -r '[.version, .license, .architecture."64bit".url, .architecture."64bit".hash,
    .architecture."64bit".extract_dir + "/" + .bin] | join(" ")' tally.json) || fail "tally.json is not JSON"
[[ $scoop == "$version MIT $url/$zip $zip_sum ${zip%.zip}/tally.exe" ]] || fail "tally.json says $scoop"
grep -qx "${zip%.zip}/tally.exe" <<<"$zip_files" || fail "the .zip holds no ${zip%.zip}/tally.exe"
yaml() {
    sed -n "s/^ *-\{0,1\} *$2: //p" "winget/TallyAuthors.Tally$1.yaml"
}
for manifest in "" .locale.en-US .installer; do
    [[ $(yaml "$manifest" PackageIdentifier) == TallyAuthors.Tally && $(yaml "$manifest" PackageVersion) == "$version" &&
        $(yaml "$manifest" ManifestVersion) == 1.6.0 ]] || fail "winget's $manifest manifest names another package"
done
[[ $(yaml .installer InstallerUrl) == "$url/$zip" ]] || fail "winget's installer is not $url/$zip"
[[ $(yaml .installer InstallerSha256) == "${zip_sum^^}" ]] || fail "winget's hash is not the .zip's"
[[ $(yaml .installer InstallerType) == zip && $(yaml .installer NestedInstallerType) == portable ]] ||
    fail "winget's installer is not a portable program in a .zip"
grep -qx "$(yaml .installer RelativeFilePath | tr '\\' /)" <<<"$zip_files" ||
    fail "winget's RelativeFilePath is not in the .zip"
[[ $(yaml .locale.en-US License) == MIT ]] || fail "winget's licence is not MIT"
