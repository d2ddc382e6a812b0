# This machine with clang++ and LLVM's libc++ in place of libstdc++.
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)

# Debian's packages of the compiler and of the library.
set(tally_packages clang libc++-dev libc++abi-dev)
