# Linux on 32-bit Arm with hardware floating point, ARMv7 and later (Debian's
# armhf), under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(tally_triplet arm-linux-gnueabihf)
set(tally_emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
