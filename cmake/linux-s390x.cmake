# Linux on IBM Z, big-endian (Debian's s390x), under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(tally_triplet s390x-linux-gnu)
set(tally_emulator qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
