#!/usr/bin/env bash
# dnf installs the signed rpm into a scratch root from the site through
# tally.repo, checked against signing-key.asc, and removes it; it refuses a
# changed repomd.xml, and a repository signed with the key that holds the
# plain, unsigned .rpm.
source "$(dirname "$0")/lib.sh"

key_id=${TALLY_SIGNING_KEY: -16}
# dnf leaves a gpg-agent behind for each key ring that it makes in a root.
dnf_root() {
    local name=$1 repo=$2
    mkdir -p "$name/root" "$name/repos"
    sed -e "s|^baseurl=.*|baseurl=file://$repo|" -e "s|^gpgkey=.*|gpgkey=file://$dist/signing-key.asc|" \
        "$dist/tally.repo" >"$name/repos/tally.repo"
    on_exit 'find "'"$scratch/$name"'/root" -type d -name pubring -exec gpgconf --homedir {} --kill gpg-agent \;'
    dnf=(dnf -y --installroot="$scratch/$name/root" --releasever=1 --setopt=reposdir="$scratch/$name/repos")
}

dnf_root good "$dist/rpm"
"${dnf[@]}" install tally || fail "dnf did not install tally from the site"
test "$(echo '  sodd' | chroot good/root /usr/bin/tally)" = "d 2" || fail "tally installed by dnf does not answer"
rpm --root "$scratch/good/root" -V tally || fail "rpm -V finds the installed tally changed"
[[ $(rpm --root "$scratch/good/root" -q --qf '%{ARCH} %{RSAHEADER:pgpsig}' tally) == \
    "$TALLY_RPM_ARCH "*"Key ID ${key_id,,}" ]] || fail "dnf installed another tally than the signed $TALLY_RPM_ARCH one"
"${dnf[@]}" remove tally
[[ ! -e good/root/usr/bin/tally ]] || fail "dnf did not remove tally"

cp -r "$dist/rpm" changed
sed -i 's|<revision>[0-9]*</revision>|<revision>1</revision>|' changed/repodata/repomd.xml
cmp -s changed/repodata/repomd.xml "$dist/rpm/repodata/repomd.xml" && tamper changed/repodata/repomd.xml
dnf_root changed-root "$scratch/changed"
if output=$("${dnf[@]}" install tally 2>&1); then
    fail "dnf installed from a changed repomd.xml: $output"
fi
[[ $output == *"Bad GPG signature"* ]] || fail "dnf failed on a changed repomd.xml, but not on its signature: $output"

mkdir unsigned
cp "$dist/tally-$version-1.$TALLY_RPM_ARCH.rpm" unsigned/
createrepo_c --quiet unsigned
gpg --batch --local-user "$TALLY_SIGNING_KEY" --armor --detach-sign unsigned/repodata/repomd.xml ||
    fail "could not sign the scratch repository: the release's secret key must be in GNUPGHOME"
dnf_root unsigned-root "$scratch/unsigned"
if output=$("${dnf[@]}" install tally 2>&1); then
    fail "dnf installed an unsigned .rpm: $output"
fi
[[ $output == *"is not signed"* ]] || fail "dnf refused an unsigned .rpm, but not for its signature: $output"
