# Linux on 32-bit Arm with software floating point, ARMv5TE and later
# (Debian's armel): the suite runs under qemu-user as an ARM926.
set(tally_uname armv5tel)
set(tally_triplet arm-linux-gnueabi)
set(tally_deb_arch armel)
# No rpm distribution runs on it any more: no .rpm.
set(tally_rpm_arch "")
set(tally_elf_machine "ARM")
set(tally_elf_data "little endian")
set(tally_float_abi soft)
set(tally_arm_arch v5TE)
set(tally_oldest qemu-arm -cpu arm926)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# qemu-user's own memory, measured on top of tally's peak on the longest word: 15.4 MiB.
set(tally_memory_share 16)
