# Linux on 32-bit Arm with hardware floating point (Debian's armhf), down to
# the ARMv6 with VFP of Raspberry Pi OS's armhf on the first Pi and the Zero:
# the suite runs under qemu-user as their ARM1176. Debian's armhf libraries
# are ARMv7 code, so tally is built with the armel compiler and libraries for
# ARMv6: linked statically, it calls nothing of the system's, whose float ABI
# is then of no concern. qemu-user holds 15.3 MiB of its own (memory_share).
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(armhf)
