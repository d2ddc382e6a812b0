# Linux on 64-bit Arm (Debian's arm64), ARMv8.0 and later: the suite runs
# under qemu-user as a Cortex-A53.
set(tally_uname aarch64)
set(tally_triplet aarch64-linux-gnu)
set(tally_deb_arch arm64)
set(tally_rpm_arch aarch64)
set(tally_elf_machine "AArch64")
set(tally_elf_data "little endian")
set(tally_static_pie yes)
set(tally_oldest qemu-aarch64 -cpu cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# qemu-user's own memory, measured on top of tally's peak on the longest word: 15.4 MiB.
set(tally_memory_share 16)
