#!/usr/bin/env bash
# The Windows .zip: its files, the notices of what tally.exe embeds, a
# binary of the format that the target's row names, with the marks that it
# names (for ASLR with 64-bit addresses and for DEP), and tally.exe run
# alone under Wine, with no DLL beside it, answering every case with a CR
# LF; its README the release's own.
source "$(dirname "$0")/lib.sh"

folder=tally-$version-windows-$TALLY_UNAME
zip=$release/$folder.zip
[[ -f $zip ]] || fail "the release has no $zip"
cmake -E tar xf "$zip"
find "$folder" -type f | expect_files "$folder/"{tally.exe,README.md,LICENSE,NOTICES}
grep -q "^==> mingw-w64" "$folder/NOTICES" || fail "NOTICES lacks MinGW-w64's notice"
format=$("$TALLY_TRIPLET-objdump" -f "$folder/tally.exe")
[[ $format == *"file format $TALLY_PE_FORMAT"* ]] || fail "tally.exe is not $TALLY_PE_FORMAT: $format"
headers=$("$TALLY_TRIPLET-objdump" -p "$folder/tally.exe")
[[ -n $TALLY_PE_MARKS ]] || fail "the target's row in cmake/targets.json names no marks of tally.exe's headers"
for mark in $TALLY_PE_MARKS; do
    grep -qx $'\t*'"$mark" <<<"$headers" || fail "tally.exe is not marked $mark"
done
expect_own_docs "$zip" "$folder/README.md"
cmp -s "$folder/LICENSE" "$source/LICENSE" || fail "$zip's LICENSE is not the project's"
printf 'sodd\r\n' >in
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
on_exit wineserver -k
read -ra emulator <<<"$TALLY_EMULATOR"
"${emulator[@]}" "$folder/tally.exe" <in >out 2>err || fail "tally.exe from the .zip failed: $(cat err)"
test "$(od -An -c out | tr -s ' ')" = " d 2 \r \n" || fail "tally.exe from the .zip wrote $(od -c out)"
expect_answers '\r\n' "tally.exe from $zip under ${emulator[*]}" "${emulator[@]}" "$folder/tally.exe"
