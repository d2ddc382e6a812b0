// The cost of merely getting the input in: reads standard input through
// cin's stream buffer, as tally does, in blocks of the size given (64 KiB
// by default), and throws the bytes away.
//
// Usage: drain [BYTES]

#include <cstdlib>
#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::streamsize block = argc > 1 ? std::atol(argv[1]) : 64 * 1024;
    if (block <= 0)
        return 2;
    const auto buf = std::make_unique<char[]>(static_cast<std::size_t>(block));
    while (std::cin.rdbuf()->sgetn(buf.get(), block) > 0) {
    }
}
