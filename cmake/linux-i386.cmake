# Linux on 32-bit x86 (Debian's i386), i686 and later: the suite runs under
# qemu-user as a Pentium II, which has none of the SSE that a newer
# processor would lend it natively.
set(tally_uname i686)
set(tally_triplet i686-linux-gnu)
set(tally_deb_arch i386)
set(tally_rpm_arch i686)
set(tally_elf_machine "Intel 80386")
set(tally_elf_data "little endian")
set(tally_static_pie yes)
set(tally_endbr endbr32)
set(tally_oldest qemu-i386 -cpu pentium2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# qemu-user's own memory, measured on top of tally's peak on the longest word: 14.4 MiB.
set(tally_memory_share 15)
