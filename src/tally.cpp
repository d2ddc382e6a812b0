// tally: name the most frequent of the letters s, d and o in a word.
//
// Reads one word from standard input, skipping whitespace before it and
// ending it at the first whitespace after it, and writes one line: "s ",
// "d " or "o " and how often that letter occurs in the word. The highest
// count wins and ties go to s, then d; a word with none of the three, or no
// word at all, gives "s 0". Only lower-case s, d and o count.
//
// Whitespace is what the classic locale says it is: space, \t, \n, \v, \f
// and \r. Every other byte, NUL and 0x80-0xFF included, belongs to the word.
// The word may be of any length: it is read and counted a piece at a time,
// so memory stays flat, and the counts are 64-bit. The answer is written as
// soon as the word has ended, without waiting for the end of the input.
// Arguments and environment are ignored, nothing goes to standard error, and
// the exit status is 0 also when a stream is closed, unreadable or full.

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
    // Unsynchronised with C stdio, cin reads through a buffer of its own,
    // which extraction scans a block at a time instead of a byte per call.
    std::ios::sync_with_stdio(false);
#ifdef __GLIBCXX__
    // cin's block, set here: 64 KiB a read, the fastest on this machine, where libstdc++'s own reads 8 KiB.
    __gnu_cxx::stdio_filebuf<char> in(0, std::ios::in, 65536);
    std::cin.rdbuf(&in);
#endif

    // The largest piece of the word held at once, set by the build.
    constexpr std::streamsize piece = TALLY_PIECE;
    // Byte-wide counters over runs this short cannot overflow, and they let
    // the compiler compare a whole vector of characters per step.
    constexpr std::int64_t run = 240;

    std::string s;
    std::int64_t brs = 0, brd = 0, bro = 0;
    for (;;) {
        std::cin >> std::setw(piece) >> s;
        const auto n = static_cast<std::int64_t>(s.size());
        // Runs of a length fixed at compile time are what g++ vectorises at
        // -O2 as well as at -O3; the tail is counted a byte at a time. The
        // word is read through its data, not by s[i], which under
        // _GLIBCXX_ASSERTIONS (distributions build with it) checks every
        // position and so cannot be vectorised.
        std::int64_t i = 0;
        for (; i + run <= n; i += run) {
            std::uint8_t rs = 0, rd = 0, ro = 0;
            for (std::int64_t k = 0; k < run; ++k) {
                rs += s.data()[i + k] == 's';
                rd += s.data()[i + k] == 'd';
                ro += s.data()[i + k] == 'o';
            }
            brs += rs;
            brd += rd;
            bro += ro;
        }
        for (; i < n; ++i) {
            brs += s.data()[i] == 's';
            brd += s.data()[i] == 'd';
            bro += s.data()[i] == 'o';
        }
        // A short piece ended at whitespace or at the end of the input. A full
        // one may have ended the word just as well: only the next character,
        // left unread, tells.
        if (n < piece)
            break;
        const auto c = std::cin.peek();
        if (c == std::char_traits<char>::eof() ||
            std::isspace(std::char_traits<char>::to_char_type(c), std::cin.getloc()))
            break;
    }

    if (brs >= brd && brs >= bro)
        std::cout << "s " << brs << std::endl;
    else if (brd >= brs && brd >= bro)
        std::cout << "d " << brd << std::endl;
    else
        std::cout << "o " << bro << std::endl;
    return 0;
}
