# Linux on 64-bit RISC-V (Debian's riscv64), under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(tally_triplet riscv64-linux-gnu)
set(tally_emulator qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
