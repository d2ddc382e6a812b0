# Windows on x86-64, built with Debian's MinGW-w64 and run under Wine. Wine
# holds 6.7 MiB of its own (memory_share). Its pe_marks are those that
# objdump -p shows on a 64-bit executable with ASLR (high-entropy) and DEP.
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
tally_toolchain(windows)
