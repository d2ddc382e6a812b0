# Windows on x86-64, built with Debian's MinGW-w64 and run under Wine.
set(tally_uname x86_64)
set(tally_triplet x86_64-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${tally_uname})
set(CMAKE_CXX_COMPILER ${tally_triplet}-g++-posix)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# What objdump -f calls tally.exe's format, and the marks that objdump -p
# shows on a 64-bit executable with ASLR (high-entropy) and DEP.
set(tally_pe_format pei-x86-64)
set(tally_pe_marks HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
# What winget's installer manifest and Scoop's manifest call the processor.
set(tally_winget_arch x64)
set(tally_scoop_arch 64bit)

set(tally_root /usr/${tally_triplet})
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)

# Debian's packages of the compiler and of the emulator.
set(tally_packages g++-mingw-w64-x86-64-posix wine wine64)
# Wine's own memory, measured on top of tally's peak on the longest word: 6.7 MiB.
set(tally_memory_share 7)
