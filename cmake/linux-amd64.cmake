# Linux on x86-64 (Debian's amd64), this machine: the installed package is
# tested under qemu-user as a baseline x86-64, with none of the newer
# instructions that this machine would lend it. qemu-user holds 15.0 MiB of
# its own under that model (memory_share).
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(amd64)
