# Linux on another processor, built with Debian's cross compiler for
# `tally_triplet` and run under `tally_emulator` where this machine cannot run
# it itself. Each target's own file names those and the processor as
# `uname -m` prints it there, which the archive's name takes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${tally_triplet}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR ${tally_emulator})

# Libraries and packages only from the target's own tree, programs only from
# this machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${tally_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's packages of the compiler and of the emulator, in that order.
set(tally_packages g++-${tally_triplet})
if(tally_emulator)
  list(APPEND tally_packages qemu-user)
endif()
