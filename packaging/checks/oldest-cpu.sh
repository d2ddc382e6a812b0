#!/usr/bin/env bash
# The .deb's tally answers on the oldest processor that its package covers,
# as the target's file names it for qemu-user: a newer one would lend it
# instructions that the package does not promise.
source "$(dirname "$0")/lib.sh"

deb=$release/tally_${version}_$TALLY_DEB_ARCH.deb
[[ -f $deb ]] || fail "the release has no $deb"
dpkg-deb -x "$deb" deb
read -ra oldest <<<"$TALLY_OLDEST"
# Long enough to pass the counting loop's vector runs, with every byte.
word=$(printf 'sdo%.0s' $(seq 1000))
while IFS='|' read -r input expected; do
    got=$(printf '%b' "$input" | "${oldest[@]}" deb/usr/bin/tally 2>err) ||
        fail "tally under ${oldest[*]} failed on '$input': $(cat err)"
    [[ $got == "$expected" && ! -s err ]] || fail "tally under ${oldest[*]} wrote '$got' on '$input', not '$expected'"
done <<EOT
  sodd\n|d 2
|s 0
${word}ooo x|o 1003
\x80\xffsSdDoO\x00s\n|s 2
EOT
