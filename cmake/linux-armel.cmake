# Linux on 32-bit Arm with software floating point, ARMv5TE and later
# (Debian's armel): the suite runs under qemu-user as an ARM926. No rpm
# distribution runs on it any more: no .rpm. qemu-user holds 15.4 MiB of its
# own (memory_share).
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(armel)
