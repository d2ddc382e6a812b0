# Linux on 64-bit Arm (Debian's arm64), under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(tally_triplet aarch64-linux-gnu)
set(tally_emulator qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
