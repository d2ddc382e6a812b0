#!/usr/bin/env bash
# A Linux target's .rpm, named by rpm's name for its architecture: its
# labels, its files with their owners, modes and marks (d: doc, l:
# licence), the .tar.gz's files, and its signed copy in rpm/: the same
# header and payload, signed with the release's key, and clean by rpmlint
# with the project's settings. It requires nothing but rpm's own features
# (a static tally needs no library), provides itself alone, and has no
# scriptlet or trigger to run as root.
source "$(dirname "$0")/lib.sh"

rpm=$release/tally-$version-1.$TALLY_RPM_ARCH.rpm
signed=$dist/rpm/tally-$version-1.$TALLY_RPM_ARCH.rpm
folder=tally-$version-linux-$TALLY_UNAME
[[ -f $rpm && -f $signed ]] || fail "the release lacks $rpm or its signed copy $signed"
labels=$(rpm -qp --qf '%{NAME} %{VERSION}-%{RELEASE} %{ARCH} %{OS} %{LICENSE} %{PREFIXES} %{URL} %{PACKAGER}' "$rpm")
[[ $labels == "tally $version-1 $TALLY_RPM_ARCH linux MIT (none) $url $TALLY_MAINTAINER" ]] ||
    fail "$rpm is labelled '$labels'"
diff <(rpm -qp --qf '[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILEFLAGS:fflags} %{FILENAMES}\n]' \
    "$rpm") - <<'EOT' || fail "$rpm does not hold the files expected (< found, > expected)"
-rwxr-xr-x root:root  /usr/bin/tally
drwxr-xr-x root:root  /usr/share/doc/tally
-rw-r--r-- root:root dl /usr/share/doc/tally/NOTICES
-rw-r--r-- root:root d /usr/share/doc/tally/README.md
drwxr-xr-x root:root  /usr/share/licenses/tally
-rw-r--r-- root:root l /usr/share/licenses/tally/LICENSE
-rw-r--r-- root:root d /usr/share/man/man1/tally.1.gz
EOT
requires=$(rpm -qp --requires "$rpm" | grep -v '^rpmlib(' || true)
[[ -z $requires ]] || fail "$rpm requires $requires: dnf says 'nothing provides' for what no system has"
provides=$(rpm -qp --provides "$rpm" | sort | tr '\n' ' ')
[[ $provides =~ ^"tally = $version-1 tally("[a-z0-9_-]+") = $version-1 "$ ]] ||
    fail "$rpm provides $provides, not tally $version-1 alone"
relations=$(rpm -qp --conflicts --obsoletes --recommends --suggests --supplements --enhances "$rpm")
[[ -z $relations ]] || fail "$rpm names other packages: $relations"
scripts=$(rpm -qp --scripts --triggers --filetriggers "$rpm")
[[ -z $scripts ]] || fail "$rpm runs scriptlets as root on install or removal: $scripts"
rpm2cpio "$rpm" | cpio -idm --quiet
tar -xzf "$release/$folder.tar.gz"
for file in bin/tally share/man/man1/tally.1.gz share/doc/tally/{README.md,NOTICES}; do
    cmp "usr/$file" "$folder/$file" || fail "the .rpm's $file is not the .tar.gz's"
done
cmp usr/share/licenses/tally/LICENSE "$source/LICENSE" || fail "the .rpm's LICENSE is not the project's"

[[ $(rpm -qp --qf '%{SHA256HEADER} %{PAYLOADDIGEST}' "$signed") == \
    "$(rpm -qp --qf '%{SHA256HEADER} %{PAYLOADDIGEST}' "$rpm")" ]] || fail "$signed is not $rpm signed"
export HOME=$scratch
rpm --initdb
if [[ $(rpm -K "$signed") == *"signatures OK"* ]]; then
    fail "rpm -K passed $signed without its key"
fi
rpm --import "$dist/signing-key.asc"
[[ $(rpm -K "$signed") == "$signed: digests signatures OK" ]] || fail "$signed is not signed with the release's key"
lint=$(rpmlint -c "$source/packaging/rpmlint.toml" "$signed") || fail "rpmlint: $lint"
[[ $lint == *" 0 errors, 0 warnings,"* ]] || fail "rpmlint: $lint"
