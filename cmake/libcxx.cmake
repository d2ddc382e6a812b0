# This machine with clang++ and LLVM's libc++ in place of libstdc++ (Debian's
# packages of both: packaging/tools.txt).
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
