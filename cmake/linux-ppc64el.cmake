# Linux on 64-bit little-endian POWER (Debian's ppc64el), POWER8 and later:
# the suite runs under qemu-user as a POWER8. qemu-user holds 15.5 MiB of its
# own (memory_share).
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(ppc64el)
