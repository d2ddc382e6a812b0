# Linux on IBM Z, big-endian (Debian's s390x): the suite runs under qemu-user
# as a z900, the oldest model it has, older than any that Debian supports.
set(tally_uname s390x)
set(tally_triplet s390x-linux-gnu)
set(tally_deb_arch s390x)
set(tally_rpm_arch s390x)
set(tally_elf_machine "IBM S/390")
set(tally_elf_data "big endian")
set(tally_oldest qemu-s390x -cpu z900)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# qemu-user's own memory, measured on top of tally's peak on the longest word: 14.3 MiB.
set(tally_memory_share 15)
