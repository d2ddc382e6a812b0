#!/usr/bin/env bash
# uscan, as Debian's tools watch for new versions, against the release's site
# served on 127.0.0.1 (python3's http.server, on a port of its choosing,
# ended with the check): the Debian recipe's watch file, pointed at that
# address and given the site's key as debian/upstream/signing-key.asc (KEYS
# listing it, as the publisher lists the release key), takes the newest
# version's tarball, the release's bytes, with a good signature, over an
# older version signed too; with a byte of the tarball changed it refuses
# it. A few seconds.
source "$(dirname "$0")/lib.sh"
: "${TALLY_SIGNING_KEY:?}"
tarball=$release/tally-$version.tar.gz
[[ -f $tarball.asc ]] || fail "the release holds no tally-$version.tar.gz.asc, the tarball's own signature"
private_gnupg

# The site, and an older version below the release's, signed as the release
# signs, so that uscan must choose.
site=$scratch/site
cp -r "$dist" "$site"
older=0.0.1
mkdir "$site/$older"
cp "$tarball" "$site/$older/tally-$older.tar.gz"
gpg --batch --yes --local-user "$TALLY_SIGNING_KEY" --armor --detach-sign "$site/$older/tally-$older.tar.gz" ||
    fail "gpg could not sign the older version's tarball"
gpg --batch --show-keys --with-colons "$site/signing-key.asc" | grep -q "^fpr:*$TALLY_SIGNING_KEY:" ||
    fail "the site's signing-key.asc is not the release's key"

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" >server.log 2>&1 &
server=$!
on_exit kill "$server"
for _ in $(seq 50); do
    port=$(sed -n 's/^Serving HTTP on [0-9.]* port \([0-9]*\) .*/\1/p' server.log)
    [[ -z $port ]] || break
    sleep 0.1
done
[[ -n $port ]] || fail "python3's http.server did not start: $(cat server.log)"

# The recipe as a packager makes it, for the site at that address.
tar -xzf "$tarball"
sources=$scratch/tally-$version
echo "$TALLY_SIGNING_KEY" >>"$sources/KEYS"
(cd "$sources" && python3 packaging/recipes.py debian TALLY_RELEASE_URL="http://127.0.0.1:$port" \
    TALLY_UPSTREAM_KEY="$site/signing-key.asc") >recipe.log 2>&1 || fail "packaging/recipes.py debian failed: $(cat recipe.log)"
grep -q pgpsigurlmangle "$sources/debian/watch" || fail "the watch file checks no signature: $(cat "$sources/debian/watch")"

watch() {
    rm -rf "$scratch/got"
    mkdir "$scratch/got"
    (cd "$sources" && uscan --no-conf --verbose --force-download --destdir "$scratch/got") >"$1" 2>&1
}
watch uscan.log || fail "uscan failed: $(tail -n 40 uscan.log)"
grep -q "Newest version of tally on remote site is $version" uscan.log ||
    fail "uscan did not find $version as the newest: $(tail -n 40 uscan.log)"
grep -q 'gpgv: Good signature' uscan.log || fail "uscan reports no good signature: $(tail -n 40 uscan.log)"
cmp "$scratch/got/tally-$version.tar.gz" "$tarball" || fail "uscan's tally-$version.tar.gz is not the release's"

tamper "$site/$version/tally-$version.tar.gz"
if watch tampered.log; then
    fail "uscan took a tarball with a byte changed: $(tail -n 40 tampered.log)"
fi
grep -q 'gpgv: BAD signature' tampered.log || fail "uscan refused the changed tarball, but not for its signature: $(tail -n 20 tampered.log)"
echo "uscan: took tally-$version.tar.gz, newest, with a good signature; refused it with a byte changed"
