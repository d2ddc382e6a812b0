# Linux on 32-bit x86 (Debian's i386), run natively by an x86-64 kernel.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(tally_triplet i686-linux-gnu)
set(tally_emulator "")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
