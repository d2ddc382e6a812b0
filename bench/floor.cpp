// The floor of tally's way of reading: the word read exactly as tally reads
// it, a piece at a time by formatted extraction, and nothing counted. It
// writes the word's length, so that the benchmark sees it read all of it.

#include <cstdint>
#include <iomanip>
#include <iostream>
#include <locale>
#include <string>
#ifdef __GLIBCXX__
#include <ext/stdio_filebuf.h>
#endif

int main()
{
    std::ios::sync_with_stdio(false);
#ifdef __GLIBCXX__
    // In the blocks that tally reads standard input in.
    __gnu_cxx::stdio_filebuf<char> in(0, std::ios::in, 65536);
    std::cin.rdbuf(&in);
#endif
    constexpr std::streamsize piece = TALLY_PIECE;
    std::string s;
    std::uint64_t length = 0;
    for (;;) {
        std::cin >> std::setw(piece) >> s;
        length += s.size();
        if (static_cast<std::streamsize>(s.size()) < piece)
            break;
        const auto c = std::cin.peek();
        if (c == std::char_traits<char>::eof() ||
            std::isspace(std::char_traits<char>::to_char_type(c), std::cin.getloc()))
            break;
    }
    std::cout << length << std::endl;
}
