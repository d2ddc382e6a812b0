# Linux on 32-bit Arm with software floating point, ARMv5TE and later
# (Debian's armel): the suite runs under qemu-user as an ARM926.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(tally_triplet arm-linux-gnueabi)
set(tally_emulator qemu-arm -cpu arm926)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# qemu-user's own memory, measured on top of tally's peak on the longest word: 15.4 MiB.
set(tally_memory_share 16)
