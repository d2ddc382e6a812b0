# Linux on 64-bit RISC-V (Debian's riscv64), RV64GC: the suite runs under
# qemu-user as a SiFive U54, an RV64GC core. qemu-user holds 14.1 MiB of its
# own (memory_share).
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(riscv64)
