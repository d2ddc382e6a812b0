# Linux on another processor, built with Debian's cross compiler for
# `tally_triplet` and run under `tally_emulator`, qemu-user told the oldest
# processor that the package covers, since its default is the newest it
# knows. Each target's own file names those and the processor as `uname -m`
# prints it there, which the archive's name takes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${tally_triplet}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR ${tally_emulator})

set(tally_root /usr/${tally_triplet})
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)

# Debian's packages of the compiler and of the emulator, in that order.
set(tally_packages g++-${tally_triplet} qemu-user)
