#!/usr/bin/env bash
# A Linux target's .tar.gz and .deb: their names and files, owned by root
# with the usual modes; a stripped, static binary for the processor that
# the target's file describes, the same in both; the .deb's maintainer and
# Built-Using; the notices of what the binary embeds; lintian's verdict.
source "$(dirname "$0")/lib.sh"

folder=tally-$version-linux-$TALLY_UNAME
archive=$release/$folder.tar.gz
deb=$release/tally_${version}_$TALLY_DEB_ARCH.deb
[[ -f $archive ]] || fail "the release has no $archive"
[[ -f $deb ]] || fail "the release has no $deb"

tar -tzf "$archive" | expect_files "$folder/"{bin/tally,share/man/man1/tally.1.gz} \
    "$folder/share/doc/tally/"{README.md,LICENSE,NOTICES}
tar -tvzf "$archive" | expect_root_and_modes
dpkg-deb --contents "$deb" | awk '{print $6}' | expect_files usr/bin/tally usr/share/man/man1/tally.1.gz \
    usr/share/doc/tally/{README.md,copyright,changelog.gz,NOTICES} usr/share/lintian/overrides/tally
dpkg-deb --contents "$deb" | expect_root_and_modes
test "$(dpkg-deb -f "$deb" Architecture)" = "$TALLY_DEB_ARCH" || fail "$deb is not for $TALLY_DEB_ARCH"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer == "$TALLY_MAINTAINER" ]] || fail "$deb's maintainer is '$maintainer', not '$TALLY_MAINTAINER'"
built_using=$(dpkg-deb -f "$deb" Built-Using)
[[ $built_using == *glibc* || $built_using == *cross-toolchain* ]] ||
    fail "$deb does not say in Built-Using that it embeds the C library: '$built_using'"

tar -xzf "$archive"
grep -q "^==> libc6-dev" "$folder/share/doc/tally/NOTICES" || fail "$archive's NOTICES lacks the C library's notice"
cmp "$folder/share/doc/tally/LICENSE" "$source/LICENSE" || fail "$archive's LICENSE is not the project's"
binary=$folder/bin/tally
header=$(readelf -h "$binary")
[[ $header =~ Machine:\ +$TALLY_ELF_MACHINE$'\n' ]] || fail "$binary is not for $TALLY_ELF_MACHINE: $header"
[[ $header =~ Data:\ +[^$'\n']*$TALLY_ELF_DATA$'\n' ]] || fail "$binary is not $TALLY_ELF_DATA: $header"
if [[ -n $TALLY_FLOAT_ABI ]]; then
    [[ $header == *"Flags:"*"$TALLY_FLOAT_ABI-float ABI"* ]] || fail "$binary has not the $TALLY_FLOAT_ABI-float ABI: $header"
fi
if [[ -n $TALLY_ARM_ARCH ]]; then
    [[ $(readelf -A "$binary") == *"Tag_CPU_arch: $TALLY_ARM_ARCH"$'\n'* ]] || fail "$binary is not for $TALLY_ARM_ARCH"
fi
[[ $(readelf -S "$binary") != *.symtab* ]] || fail "$binary keeps its symbols"
[[ $(readelf -d "$binary") == *"no dynamic section"* ]] || fail "$binary is linked dynamically"
dpkg-deb -x "$deb" deb
cmp "$binary" deb/usr/bin/tally || fail "the .deb's tally is not the .tar.gz's"
lintian --fail-on error,warning "$deb" || fail "lintian finds fault with $deb"
