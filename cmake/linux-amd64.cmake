# Linux on x86-64 (Debian's amd64), this machine, with its default compiler:
# the suite runs natively, and the installed package is tested under
# qemu-user as a baseline x86-64, with none of the newer instructions that
# this machine would lend it.
set(tally_uname x86_64)
set(tally_triplet x86_64-linux-gnu)
set(tally_deb_arch amd64)
set(tally_rpm_arch x86_64)
set(tally_elf_machine "Advanced Micro Devices X86-64")
set(tally_elf_data "little endian")
set(tally_static_pie yes)
set(tally_endbr endbr64)
set(tally_oldest qemu-x86_64 -cpu qemu64)
# qemu-user's own memory under that model, measured on top of tally's peak
# on the longest word: 15.0 MiB.
set(tally_memory_share 16)

# Debian's packages of the compiler and of the emulator.
set(tally_packages g++ qemu-user)
