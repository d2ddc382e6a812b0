// The cost of merely getting the input in: reads standard input through
// cin's buffer, as tally does, in large blocks, and throws the bytes away.

#include <iostream>
#include <memory>

int main()
{
    std::ios::sync_with_stdio(false);
    constexpr std::streamsize block = 1 << 20;
    const auto buf = std::make_unique<char[]>(block);
    while (std::cin.rdbuf()->sgetn(buf.get(), block) > 0) {
    }
}
