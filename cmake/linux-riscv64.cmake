# Linux on 64-bit RISC-V (Debian's riscv64), RV64GC: the suite runs under
# qemu-user as a SiFive U54, an RV64GC core.
set(tally_uname riscv64)
set(tally_triplet riscv64-linux-gnu)
set(tally_deb_arch riscv64)
set(tally_rpm_arch riscv64)
set(tally_elf_machine "RISC-V")
set(tally_elf_data "little endian")
set(tally_oldest qemu-riscv64 -cpu sifive-u54)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# qemu-user's own memory, measured on top of tally's peak on the longest word: 14.1 MiB.
set(tally_memory_share 15)
