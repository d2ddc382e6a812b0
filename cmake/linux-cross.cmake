# Linux on another processor, built with Debian's cross compiler for
# `tally_triplet` and tested under `tally_oldest`, qemu-user told the oldest
# processor that the package covers, since its default is the newest it
# knows. Each target's own file names those and its other facts
# (targets.cmake lists them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${tally_uname})
set(CMAKE_CXX_COMPILER ${tally_triplet}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR ${tally_oldest})

set(tally_root /usr/${tally_triplet})
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)

# Debian's packages of the compiler and of the emulator.
set(tally_packages g++-${tally_triplet} qemu-user)
