# Windows on x86-64, built with Debian's MinGW-w64 and run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

set(tally_root /usr/x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)

# Debian's packages of the compiler and of the emulator, in that order.
set(tally_packages g++-mingw-w64-x86-64-posix wine)
# Wine's own memory, measured on top of tally's peak on the longest word: 6.7 MiB.
set(tally_memory_share 7)
