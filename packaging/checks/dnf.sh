#!/usr/bin/env bash
# dnf installs this version's signed rpm into a scratch root from the site
# through tally.repo, checked against signing-key.asc, and removes it; it
# refuses a changed repomd.xml, and a repository signed with the key that
# holds the plain, unsigned .rpm. Any kind of key that gpg and rpm sign
# with will do (RSA, ed25519).
source "$(dirname "$0")/lib.sh"

# The long ID of the key that signed an rpm (rpm's query options first),
# wherever rpm keeps the signature: an RSA one in the RSA header, an EdDSA
# (ed25519) one in the DSA header.
signer_of() {
    rpm "$@" --qf '%|DSAHEADER?{%{DSAHEADER:pgpsig}}:{%{RSAHEADER:pgpsig}}|' | sed -n 's/.*Key ID \([0-9a-f]*\)$/\1/p'
}

key_id=${TALLY_SIGNING_KEY: -16}
dnf_client "$dist"
dnf "${dnf_options[@]}" install "tally-$version" || fail "dnf did not install tally-$version from the site"
test "$(echo '  sodd' | chroot "$root" /usr/bin/tally)" = "d 2" || fail "tally installed by dnf does not answer"
rpm --root "$root" -V tally || fail "rpm -V finds the installed tally changed"
[[ $(rpm --root "$root" -q --qf '%{VERSION} %{ARCH}' tally) == "$version $TALLY_RPM_ARCH" &&
    $(signer_of --root "$root" -q tally) == "${key_id,,}" ]] ||
    fail "dnf installed another tally than the $TALLY_RPM_ARCH one signed with ${key_id,,}"

dnf "${dnf_options[@]}" remove tally
[[ ! -e $root/usr/bin/tally ]] || fail "dnf did not remove tally"

# The signer is read whatever kind of key gpg and rpm sign with: copies of
# the plain rpm, each signed with a scratch key of one kind.
new_gnupghome
for kind in rsa2048 ed25519; do
    GNUPGHOME=$gnupghome gpg --batch --quiet --passphrase '' --quick-gen-key "tally $kind <$kind@example.org>" \
        "$kind" sign never 2>/dev/null
    id=$(GNUPGHOME=$gnupghome gpg --batch --with-colons --list-keys "$kind@example.org" |
        awk -F: '$1 == "fpr" { print $10; exit }')
    cp "$release/tally-$version-1.$TALLY_RPM_ARCH.rpm" "$kind.rpm"
    # Debian's rpm names a gpg2 that Debian lacks.
    GNUPGHOME=$gnupghome rpmsign --define "_gpg_name $id" --define "__gpg $(command -v gpg)" --addsign "$kind.rpm" \
        >/dev/null ||
        fail "rpmsign could not sign with a scratch $kind key"
    signer=$(signer_of -qp "$kind.rpm")
    [[ ${signer^^} == "${id: -16}" ]] || fail "an rpm signed with a $kind key reads as signed by '$signer', not ${id: -16}"
done

# A copy of the site whose repomd.xml is changed.
mkdir changed
cp -r "$dist/rpm" "$dist/signing-key.asc" "$dist/tally.repo" changed/
sed -i 's|<revision>[0-9]*</revision>|<revision>1</revision>|' changed/rpm/repodata/repomd.xml
cmp -s changed/rpm/repodata/repomd.xml "$dist/rpm/repodata/repomd.xml" && tamper changed/rpm/repodata/repomd.xml
dnf_client "$scratch/changed"
if output=$(dnf "${dnf_options[@]}" install tally 2>&1); then
    fail "dnf installed from a changed repomd.xml: $output"
fi
[[ $output == *"Bad GPG signature"* ]] || fail "dnf failed on a changed repomd.xml, but not on its signature: $output"

# A site whose repository is signed with the key but holds the plain rpm.
mkdir -p unsigned/rpm
cp "$dist/signing-key.asc" "$dist/tally.repo" unsigned/
cp "$release/tally-$version-1.$TALLY_RPM_ARCH.rpm" unsigned/rpm/
createrepo_c --quiet unsigned/rpm
gpg --batch --local-user "$TALLY_SIGNING_KEY" --armor --detach-sign unsigned/rpm/repodata/repomd.xml ||
    fail "could not sign the scratch repository: the release's secret key must be in GNUPGHOME"
dnf_client "$scratch/unsigned"
if output=$(dnf "${dnf_options[@]}" install tally 2>&1); then
    fail "dnf installed an unsigned .rpm: $output"
fi
[[ $output == *"is not signed"* ]] || fail "dnf refused an unsigned .rpm, but not for its signature: $output"
