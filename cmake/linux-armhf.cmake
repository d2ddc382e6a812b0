# Linux on 32-bit Arm with hardware floating point (Debian's armhf), down to
# the ARMv6 with VFP of Raspberry Pi OS's armhf on the first Pi and the Zero:
# the suite runs under qemu-user as their ARM1176. Debian's armhf libraries
# are ARMv7 code, so tally is built with the armel compiler and libraries for
# ARMv6: linked statically, it calls nothing of the system's, whose float
# ABI is then of no concern.
set(tally_uname armv7l)
set(tally_triplet arm-linux-gnueabi)
set(tally_deb_arch armhf)
set(tally_rpm_arch armv7hl)
set(tally_elf_machine "ARM")
set(tally_elf_data "little endian")
set(tally_float_abi soft)
set(tally_arm_arch v6)
set(CMAKE_CXX_FLAGS_INIT -march=armv6)
set(tally_oldest qemu-arm -cpu arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# qemu-user's own memory, measured on top of tally's peak on the longest word: 15.3 MiB.
set(tally_memory_share 16)
