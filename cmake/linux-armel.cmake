# Linux on 32-bit Arm with software floating point, ARMv5TE and later, the
# first Raspberry Pi and the Zero among them (Debian's armel), under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(tally_triplet arm-linux-gnueabi)
set(tally_emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
