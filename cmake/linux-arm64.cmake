# Linux on 64-bit Arm (Debian's arm64), ARMv8.0 and later: the suite runs
# under qemu-user as a Cortex-A53. qemu-user holds 15.4 MiB of its own
# (memory_share).
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(arm64)
