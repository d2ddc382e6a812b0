#!/usr/bin/env bash
# The Windows manifests of the release, checked offline as their
# repositories would take them: each parses; Scoop's tally.json names the
# newest version's .zip at the release's address with its hash, and its
# checkver and autoupdate, with $version and $baseurl put in, name the
# site's own tally.json and that same .zip and a SHA256SUMS that lists it;
# winget's three manifests of each version sit in
# winget/manifests/<first letter>/<publisher>/<name>/<version>/ on schema
# 1.10.0 or later, name that version's .zip with its hash and a tally.exe
# that the .zip holds. Both name the processor, the licence, and winget the
# publisher, as the Windows target's row and packaging/defaults.json give
# them (TALLY_SCOOP_ARCH, TALLY_WINGET_ARCH, TALLY_LICENSE, TALLY_PUBLISHER,
# TALLY_WINGET_ID), and the one-line description (TALLY_SUMMARY). Needs jq,
# python3 with its yaml module and cmake; seconds, nothing installed.
# jq's filters name its own $arch, which the shell must leave alone.
# shellcheck disable=SC2016
source "$(dirname "$0")/lib.sh"
: "${TALLY_DIST:?}" "${TALLY_RELEASE_URL:?}" "${TALLY_UNAME:?}" "${TALLY_SCOOP_ARCH:?}" "${TALLY_WINGET_ARCH:?}"
: "${TALLY_LICENSE:?}" "${TALLY_PUBLISHER:?}" "${TALLY_WINGET_ID:?}" "${TALLY_SUMMARY:?}"
dist=$TALLY_DIST
url=${TALLY_RELEASE_URL%/}

versions=$(cd "$dist" && find . -mindepth 2 -maxdepth 2 -name SHA256SUMS -printf '%h\n' | sed 's|^\./||' | sort -V)
[[ -n $versions ]] || fail "$dist holds no version's folder"
newest=$(tail -n 1 <<<"$versions")

# The sum that a version's SHA256SUMS gives a file of it, and the file's.
listed_sum() {
    awk -v name="$2" '$2 == name { print $1 }' "$dist/$1/SHA256SUMS"
}

# Scoop.
jq -e . "$dist/tally.json" >/dev/null || fail "tally.json does not parse"
scoop() {
    jq -r --arg arch "$TALLY_SCOOP_ARCH" "$1" "$dist/tally.json"
}
zip=tally-$newest-windows-$TALLY_UNAME.zip
zip_sum=$(sha256sum "$dist/$newest/$zip" | cut -d ' ' -f 1)
[[ $(scoop .version) == "$newest" ]] || fail "tally.json is of $(scoop .version), not the newest, $newest"
[[ $(scoop '.architecture[$arch].url') == "$url/$newest/$zip" ]] || fail "tally.json does not name $url/$newest/$zip"
[[ $(scoop '.architecture[$arch].hash') == "$zip_sum" ]] || fail "tally.json's hash is not $zip's"
zip_files=$(cmake -E tar tf "$dist/$newest/$zip")
grep -qx "$(scoop '.architecture[$arch].extract_dir')/$(scoop .bin)" <<<"$zip_files" ||
    fail "tally.json's extract_dir and bin are not in $zip"
[[ $(scoop .checkver.url) == "$url/tally.json" && $(scoop .checkver.jsonpath) == '$.version' ]] ||
    fail "tally.json's checkver does not read the version from $url/tally.json"
substituted() {
    scoop "$1" | sed -e "s|\$version|$newest|g" -e "s|\$baseurl|$url/$newest|g"
}
[[ $(substituted '.autoupdate.architecture[$arch].url') == "$url/$newest/$zip" ]] ||
    fail "tally.json's autoupdate does not give $url/$newest/$zip for $newest"
[[ $(substituted '.autoupdate.architecture[$arch].extract_dir') == "$(scoop '.architecture[$arch].extract_dir')" ]] ||
    fail "tally.json's autoupdate does not give the extract_dir of $newest"
hash_url=$(substituted '.autoupdate.architecture[$arch].hash.url')
[[ $hash_url == "$url/"* && -f $dist/${hash_url#"$url/"} ]] || fail "tally.json's autoupdate hash, $hash_url, is not a file of the site"
grep -Eq "^$zip_sum +\*?$zip$" "$dist/${hash_url#"$url/"}" || fail "$hash_url does not list $zip with its hash"

[[ $(scoop .license) == "$TALLY_LICENSE" && $(scoop .description) == "$TALLY_SUMMARY" ]] ||
    fail "tally.json's licence and description are not $TALLY_LICENSE and '$TALLY_SUMMARY'"

# winget, each version, where its community repository keeps them: the
# publisher's first letter, in lower case, then the identifier's parts.
id=$TALLY_WINGET_ID
folder=winget/manifests/$(tr '[:upper:]' '[:lower:]' <<<"${id:0:1}")/${id%%.*}/${id#*.}
[[ $(cd "$dist" && find winget -mindepth 4 -maxdepth 4) == "$folder" ]] ||
    fail "winget/ does not hold its manifests in $folder alone: $(cd "$dist" && find winget -mindepth 4 -maxdepth 4)"
yaml_field() {
    python3 -c 'import sys, yaml; value = yaml.safe_load(open(sys.argv[1])); [value := value[int(k)] if isinstance(value, list) else value[k] for k in sys.argv[2:]]; print(value)' "$@"
}
for version in $versions; do
    manifests=$dist/$folder/$version
    zip=tally-$version-windows-$TALLY_UNAME.zip
    [[ -f $dist/$version/$zip ]] || continue
    diff <(ls "$manifests" 2>/dev/null) <(printf '%s\n' "$id.installer.yaml" "$id.locale.en-US.yaml" "$id.yaml") >/dev/null ||
        fail "$folder/$version/ does not hold winget's three manifests of $version"
    for manifest in "$manifests"/*.yaml; do
        python3 -c 'import sys, yaml; yaml.safe_load(open(sys.argv[1]))' "$manifest" 2>/dev/null || fail "$manifest does not parse"
        [[ $(yaml_field "$manifest" PackageIdentifier) == "$id" && $(yaml_field "$manifest" PackageVersion) == "$version" ]] ||
            fail "$manifest is not of $id $version"
        schema=$(yaml_field "$manifest" ManifestVersion)
        [[ $(printf '%s\n' 1.10.0 "$schema" | sort -V | head -n 1) == 1.10.0 ]] || fail "$manifest is on schema $schema, before 1.10.0"
    done
    installer=$manifests/$id.installer.yaml
    [[ $(yaml_field "$installer" ManifestType) == installer && $(yaml_field "$installer" InstallerType) == zip &&
        $(yaml_field "$installer" NestedInstallerType) == portable ]] || fail "$installer is not a portable program in a .zip"
    [[ $(yaml_field "$installer" Installers 0 Architecture) == "$TALLY_WINGET_ARCH" ]] ||
        fail "$installer's architecture is not $TALLY_WINGET_ARCH"
    [[ $(yaml_field "$installer" Installers 0 InstallerUrl) == "$url/$version/$zip" ]] ||
        fail "$installer does not name $url/$version/$zip"
    [[ $(yaml_field "$installer" Installers 0 InstallerSha256) == "$(listed_sum "$version" "$zip" | tr '[:lower:]' '[:upper:]')" ]] ||
        fail "$installer's hash is not the one that $version/SHA256SUMS lists for $zip"
    [[ $(listed_sum "$version" "$zip") == "$(sha256sum "$dist/$version/$zip" | cut -d ' ' -f 1)" ]] ||
        fail "$version/$zip is not the file that its SHA256SUMS lists"
    # shellcheck disable=SC1003 # tr reads '\\' as one backslash
    relative=$(yaml_field "$installer" NestedInstallerFiles 0 RelativeFilePath | tr '\\' /)
    grep -qx "$relative" <(cmake -E tar tf "$dist/$version/$zip") || fail "$installer's $relative is not in $zip"
    locale=$manifests/$id.locale.en-US.yaml
    [[ $(yaml_field "$locale" License) == "$TALLY_LICENSE" ]] || fail "winget's licence of $version is not $TALLY_LICENSE"
    [[ $(yaml_field "$locale" Publisher) == "$TALLY_PUBLISHER" ]] || fail "winget's publisher of $version is not $TALLY_PUBLISHER"
    [[ $(yaml_field "$locale" ShortDescription) == "$TALLY_SUMMARY" ]] ||
        fail "winget's description of $version is not '$TALLY_SUMMARY'"
done
echo "manifests: Scoop's of $newest and winget's of $(tr '\n' ' ' <<<"$versions")name their .zip files with their hashes, where their repositories take them"
