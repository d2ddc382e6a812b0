# Linux on 32-bit x86 (Debian's i386), i686 and later: the suite runs under
# qemu-user as a Pentium II, which has none of the SSE that a newer processor
# would lend it natively. qemu-user holds 14.4 MiB of its own (memory_share).
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(i386)
