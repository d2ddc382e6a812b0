# Linux on IBM Z, big-endian (Debian's s390x): the suite runs under qemu-user
# as a z900, the oldest model it has, older than any that Debian supports.
# qemu-user holds 14.3 MiB of its own (memory_share).
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(s390x)
