# Linux on 64-bit little-endian POWER (Debian's ppc64el), under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(tally_triplet powerpc64le-linux-gnu)
set(tally_emulator qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
