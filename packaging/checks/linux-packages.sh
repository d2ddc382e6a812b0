#!/usr/bin/env bash
# A Linux target's .tar.gz and .deb: their names and files, owned by root
# with the usual modes; a stripped, static binary for the processor that
# the target's row describes, the same in both, hardened: static-pie where
# the target's row says so, full RELRO, no executable stack, its compile's
# recorded options with the stack protector (and on x86 -fcf-protection,
# whose mark begins main); the .deb's maintainer and Built-Using; the
# notices of what the binary embeds; lintian's verdict. The .deb's control
# part: no script for dpkg to run, its fields just those of a static
# package (no dependency), its Version and Architecture its file name's,
# its md5sums its files'; the docs and manual page of both the release's
# own.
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
members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed -e 's|^\./||' -e '/^$/d' | sort | tr '\n' ' ')
[[ $members == "control md5sums " ]] ||
    fail "$deb's control part holds $members: a package of tally has no script for dpkg to run as root"
fields=$(dpkg-deb -f "$deb" | sed -n 's/^\([A-Za-z0-9-]*\):.*/\1/p' | tr '\n' ' ')
[[ $fields == "Package Version Architecture Maintainer Installed-Size Built-Using Section Priority Description " ]] ||
    fail "$deb's control has the fields $fields: a static tally's names no dependency or other relation"
[[ $(dpkg-deb -f "$deb" Package) == tally && $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
    fail "$deb's control makes it $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), not tally $version"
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
# Static, or static-pie: no loader asked for and no shared library needed.
[[ $(readelf -lW "$binary") != *"Requesting program interpreter"* ]] || fail "$binary is linked dynamically"
dynamic=$(readelf -d "$binary")
[[ $dynamic != *"(NEEDED)"* ]] || fail "$binary needs shared libraries: $dynamic"
type=$(sed -n 's/^ *Type: *\([A-Z]*\) .*/\1/p' <<<"$header")
if [[ -n $TALLY_STATIC_PIE ]]; then
    [[ $type == DYN ]] || fail "$binary is not static-pie: its type is $type"
    [[ $dynamic == *"(FLAGS)"*BIND_NOW* ]] || fail "$binary is not bound at start, for full RELRO: $dynamic"
else
    [[ $type == EXEC ]] || fail "$binary is of type $type, not a static executable"
fi
segments=$(readelf -lW "$binary")
grep -qE '^ *GNU_RELRO ' <<<"$segments" || fail "$binary has no RELRO segment: $segments"
grep -qE '^ *GNU_STACK( +0x[0-9a-f]+){5} +RW +0x' <<<"$segments" || fail "$binary's stack is not RW alone: $segments"
options=$(readelf -p .GCC.command.line "$binary" 2>&1)
for option in -fstack-protector-strong -fPIE ${TALLY_ENDBR:+-fcf-protection=full}; do
    grep -qe " $option\( \|$\)" <<<"$options" || fail "$binary's compile did not record $option: $options"
done
grep -qE ' -O[23s]( |$)' <<<"$options" || fail "$binary was not compiled with optimisation: $options"
if [[ -n $TALLY_ENDBR ]]; then
    # main's address, as _start hands it to the C library: through %rdi
    # on x86-64; on 32-bit x86, from the GOT's address in %ebx, which _start
    # computes from where the pc-thunk returns to.
    entry=$(sed -n 's/^ *Entry point address: *//p' <<<"$header")
    start=$(objdump -d --start-address="$entry" --stop-address=$((entry + 64)) "$binary")
    if [[ $TALLY_ENDBR == endbr64 ]]; then
        main=$(sed -n 's/.*lea .*(%rip),%rdi *# *\(0x[0-9a-f]*\).*/\1/p' <<<"$start" | head -n 1)
    else
        got=$(sed -n 's/^ *\([0-9a-f]*\):.*add  *\$\(0x[0-9a-f]*\),%ebx.*/\1 \2/p' <<<"$start" | head -n 1)
        offset=$(sed -n 's/.*lea  *\(-\{0,1\}0x[0-9a-f]*\)(%ebx),%eax.*/\1/p' <<<"$start" | head -n 1)
        [[ -n $got && -n $offset ]] && main=$(printf '0x%x' $((0x${got% *} + ${got#* } + offset)))
    fi
    [[ -n ${main:-} ]] || fail "could not find main's address in $binary's _start: $start"
    first=$(objdump -d --start-address="$main" --stop-address=$((main + 4)) "$binary" | grep -m 1 -E '^ +[0-9a-f]+:')
    [[ $first == *$'\t'"$TALLY_ENDBR"* ]] || fail "$binary's main does not begin with $TALLY_ENDBR: $first"
fi
dpkg-deb -x "$deb" deb
cmp "$binary" deb/usr/bin/tally || fail "the .deb's tally is not the .tar.gz's"
dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./md5sums >md5sums
(cd deb && md5sum -c --quiet --strict ../md5sums) || fail "$deb's md5sums are not its files'"
expect_own_docs "$deb" deb/usr/share/doc/tally/README.md deb/usr/share/man/man1/tally.1.gz
expect_own_docs "$archive" "$folder/share/doc/tally/README.md" "$folder/share/man/man1/tally.1.gz"
lintian --fail-on error,warning "$deb" || fail "lintian finds fault with $deb"
