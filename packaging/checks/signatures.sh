#!/usr/bin/env bash
# The site's signatures, checked with nothing but its public key: the key
# is the release's alone and public; every version's SHA256SUMS, this
# version's source tarball (a detached, armoured signature beside it, as
# uscan checks it), apt's Release and InRelease and dnf's repomd.xml are
# signed with it; and a copy of each with one byte changed is refused.
source "$(dirname "$0")/lib.sh"

new_gnupghome
export GNUPGHOME=$gnupghome
gpg --batch --quiet --import "$dist/signing-key.asc" 2>/dev/null || true
keys=$(gpg --batch --with-colons --list-keys | awk -F: '$1 == "pub" { pub = 1; next } pub && $1 == "fpr" { print $10; pub = 0 }')
[[ $keys == "$TALLY_SIGNING_KEY" ]] || fail "signing-key.asc holds '$keys', not the release's key '$TALLY_SIGNING_KEY' alone"
! grep -q PRIVATE "$dist/signing-key.asc" || fail "signing-key.asc holds a private key"

signed_by_key() {
    local status
    status=$(gpg --batch --status-fd 1 --verify "$@" 2>/dev/null) || return 1
    [[ $status == *"[GNUPG:] VALIDSIG $TALLY_SIGNING_KEY "* ]]
}
cd "$dist"
[[ -f $version/SHA256SUMS.asc ]] || fail "$version/SHA256SUMS is not signed"
tarball=$version/tally-$version.tar.gz
[[ -f $tarball.asc ]] || fail "$tarball has no signature of its own, $tarball.asc"
[[ $(head -n 1 "$tarball.asc") == '-----BEGIN PGP SIGNATURE-----' ]] || fail "$tarball.asc is not an armoured signature"
for file in */SHA256SUMS "$tarball" dists/stable/Release rpm/repodata/repomd.xml; do
    case $file in
    dists/*) signature=dists/stable/Release.gpg ;;
    *) signature=$file.asc ;;
    esac
    signed_by_key "$signature" "$file" || fail "$signature is not a good signature of $file by the release's key"
    cp "$file" "$scratch/changed"
    tamper "$scratch/changed"
    ! signed_by_key "$signature" "$scratch/changed" || fail "$signature passed $file with a byte changed"
done
signed_by_key dists/stable/InRelease || fail "InRelease is not signed by the release's key"
cp dists/stable/InRelease "$scratch/changed"
sed -i 's/^Date: .*/Date: Thu, 01 Jan 2099 00:00:00 +0000/' "$scratch/changed"
! signed_by_key "$scratch/changed" || fail "InRelease passed with its Date changed"
cmp <(gpg --batch --decrypt dists/stable/InRelease 2>/dev/null) dists/stable/Release ||
    fail "InRelease does not sign Release as it stands"
