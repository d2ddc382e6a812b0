# Linux on 64-bit little-endian POWER (Debian's ppc64el), POWER8 and later:
# the suite runs under qemu-user as a POWER8.
set(tally_uname ppc64le)
set(tally_triplet powerpc64le-linux-gnu)
set(tally_deb_arch ppc64el)
set(tally_rpm_arch ppc64le)
set(tally_elf_machine "PowerPC64")
set(tally_elf_data "little endian")
set(tally_oldest qemu-ppc64le -cpu power8)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# qemu-user's own memory, measured on top of tally's peak on the longest word: 15.5 MiB.
set(tally_memory_share 16)
