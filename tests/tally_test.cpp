// tally as its callers meet it: the built program run as a child process,
// bytes on its standard input, its standard output, standard error and exit
// status checked.

#include "child.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

// The tally under test, after the emulator that runs it where it was built
// for another system or processor.
const std::vector<std::string> tally = {TALLY_COMMAND};
constexpr std::size_t piece = TALLY_PIECE; // the most of the word it holds at once
const std::string whitespace = " \t\n\v\f\r";
// Windows text streams: a CR LF read comes in as a line end, a byte 0x1A
// ends the input where it stands, and the line end written is CR LF.
constexpr bool text_mode = TALLY_TEXT_MODE;
const std::string line_end = text_mode ? "\r\n" : "\n";
constexpr char ctrl_z = '\x1a';
// The names of the lasting processes of what runs tally (Wine's), which
// are not tally's to end.
const std::vector<std::string> theirs = {TALLY_THEIRS};

// The README promises about 1.6 MiB resident for a short word and 1.8 MiB
// once the word fills a piece, however long it is, for the release's static
// build; a dynamic build adds the shared C++ runtime's pages, some 2 MiB.
// Each bound is that promise and a margin of 1 MiB, for what the peak
// varies by between systems, compilers and flags (tests/CMakeLists.txt has
// the peaks measured), where a tally that holds what it does not need
// takes more; what runs tally, an emulator, Wine or the sanitizers, adds a
// share of its own, measured for each. The peak is tally's own, from its
// exec on.
constexpr bool static_build = TALLY_STATIC;
constexpr long runtime_kib = static_build ? 0 : 2048;
constexpr long margin_kib = 1024;
constexpr long share_kib = TALLY_MEMORY_SHARE * 1024;
constexpr long short_word_bound_kib = 1638 + runtime_kib + margin_kib + share_kib;
constexpr long long_word_bound_kib = 1843 + runtime_kib + margin_kib + share_kib;

// How the suite runs tally: its peak measured alone, and what it leaves
// running reported.
Spawn for_tally()
{
    Spawn how;
    how.own_peak = true;
    how.theirs = theirs;
    return how;
}

std::string listed(const std::vector<std::string>& processes)
{
    std::string all;
    for (const auto& p : processes)
        all += (all.empty() ? "" : ", ") + p;
    return all;
}

// A run of tally leaves nothing running behind it.
void expect_nothing_left(const Outcome& got)
{
    EXPECT_TRUE(got.left_behind.empty()) << "left running when tally exited: " << listed(got.left_behind);
}

// The bytes with the unprintable ones escaped, for failure messages.
std::string shown(std::string_view bytes)
{
    std::string text;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text.size() > 200 ? text.substr(0, 200) + "... (" + std::to_string(bytes.size()) + " bytes)"
                             : text;
}

// The rules, written again as plainly as they can be, to compare against:
// the answer line without its line end.
std::string model(std::string_view in)
{
    if (text_mode)
        in = in.substr(0, in.find(ctrl_z));
    const auto space = [](char c) { return whitespace.find(c) != std::string::npos; };
    std::size_t begin = 0;
    while (begin < in.size() && space(in[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < in.size() && !space(in[end]))
        ++end;
    std::array<long long, 256> count{};
    for (std::size_t i = begin; i < end; ++i)
        ++count[static_cast<unsigned char>(in[i])];
    char best = 's';
    for (const char c : {'d', 'o'})
        if (count[static_cast<unsigned char>(c)] > count[static_cast<unsigned char>(best)])
            best = c;
    return std::string(1, best) + " " + std::to_string(count[static_cast<unsigned char>(best)]);
}

std::string repeat(std::string_view unit, std::size_t times)
{
    std::string all;
    for (std::size_t i = 0; i < times; ++i)
        all += unit;
    return all;
}

Outcome tally_on(std::string input)
{
    Spawn how = for_tally();
    how.input = std::move(input);
    return run(tally, how);
}

// The whole of what a caller sees: one answer line, nothing on standard
// error, status 0. A run that hangs fails at once, so that a table of cases
// (through ASSERT_NO_FATAL_FAILURE) stops at the first that hangs instead of
// waiting out each row's time-out in turn.
void expect_answer(const Outcome& got, const std::string& line)
{
    ASSERT_FALSE(got.timed_out) << "no end within the time-out; what it wrote: " << shown(got.out);
    EXPECT_EQ(got.out, line + line_end);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
    expect_nothing_left(got);
}

// A long input is its first byte repeated, made as the case runs, so that
// this process holds one at a time, not the table's all.
struct Case {
    const char* name;
    std::string input;
    std::string line;
    std::string windows_line = ""; // where Windows text streams answer otherwise
    std::size_t first_times = 1;

    std::string bytes() const
    {
        return first_times == 1 ? input : std::string(first_times, input.front()) + input.substr(1);
    }
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << (c.first_times > 1 ? std::to_string(c.first_times) + " times " : "") << shown(c.input);
}

std::string case_name(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class Answer : public testing::TestWithParam<Case> {};

TEST_P(Answer, IsTheLineForTheFirstWord)
{
    const Case& c = GetParam();
    const std::string input = c.bytes();
    SCOPED_TRACE("input: " + shown(input));
    expect_answer(tally_on(input), text_mode && !c.windows_line.empty() ? c.windows_line : c.line);
}

const std::vector<Case> words = {
    {"NothingAtAll", "", "s 0"},
    {"OnlyWhitespace", " \t\n\v\f\r  \n\n", "s 0"},
    {"NoneOfTheThree", "xyz\n", "s 0"},
    {"OneOfEach", "sdo\n", "s 1"},
    {"TieOfDAndO", "ddoo\n", "d 2"},
    {"OWins", "oosd\n", "o 2"},
    {"DAheadOfOOnTie", "ssdddooo\n", "d 3"},
    {"TieOfSAndD", "dsds\n", "s 2"},
    {"TieOfSAndO", "osos\n", "s 2"},
    {"UpperCaseOnly", "SSSDDO\n", "s 0"},
    {"UpperCaseIgnored", "SSSddo\n", "d 2"},
    {"LeadingWhitespaceSkipped", "\t\n\n   ooo\n", "o 3"},
    {"SecondWordIgnored", "odd sss\n", "d 2"},
    {"CarriageReturnLineFeed", "sodd\r\n", "d 2"},
    {"NoLineEnd", "oo", "o 2"},
    {"EndsAtSpace", "dd sss", "d 2"},
    {"EndsAtTab", "dd\tsss", "d 2"},
    {"EndsAtLineFeed", "dd\nsss", "d 2"},
    {"EndsAtVerticalTab", "dd\vsss", "d 2"},
    {"EndsAtFormFeed", "dd\fsss", "d 2"},
    {"EndsAtCarriageReturn", "dd\rsss", "d 2"},
    {"LaterLinesIgnored", "\v\f\r sodo\nsss\nsss\n", "o 2"},
    {"CrLfLinesBeforeTheWord", "\r\n\r\n \rooo\r\nsss\r\n", "o 3"},
    {"LaterCrLfLinesIgnored", "odd\r\nsss\r\nsss\r\n", "d 2"},
    // Ctrl-Z is a byte of the word on POSIX systems and the end of the
    // input on Windows.
    {"CtrlZInTheWord", std::string("ss") + ctrl_z + "dddd\r\n", "d 4", "s 2"},
    {"CtrlZBeforeTheWord", std::string(" ") + ctrl_z + "ooo\r\n", "o 3", "s 0"},
    {"ManyDigits", "o\n", "o 1234567", "", 1234567},
    // Past the first 240 bytes, which are counted a vector at a time, in
    // runs unlike the first, with upper case among them; each letter wins
    // once.
    {"PastTheRunSWins", std::string(240, 'D') + repeat("oOdDs", 60) + std::string(20, 's'), "s 80"},
    {"PastTheRunDWins", std::string(240, 'O') + repeat("sSoOd", 60) + std::string(20, 'd'), "d 80"},
    {"PastTheRunOWins", std::string(240, 'S') + repeat("dDsSo", 60) + std::string(20, 'o'), "o 80"},
};

INSTANTIATE_TEST_SUITE_P(Words, Answer, testing::ValuesIn(words), case_name);

// Every byte but the six whitespace bytes (and on Windows Ctrl-Z, which ends
// the input) belongs to the word, whatever locale the environment names, and
// so does the byte just after a full piece, which is looked at on its own.
// Some of these locales are seldom installed, and one exists nowhere: they
// stay, since a program that took its locale from the environment would fail
// or answer otherwise on a locale that it cannot load, and this one never
// does.
struct Locale {
    const char* name;
    std::vector<std::string> env;
};

void PrintTo(const Locale& l, std::ostream* os)
{
    *os << l.name;
}

class Bytes : public testing::TestWithParam<Locale> {};

// Two pieces and a byte of the letters mixed with other bytes, and just after
// each full piece a byte that a locale might take for a space (NEL, NBSP).
std::string long_word()
{
    const std::string mix("sdoSDOddo\0\x80\xff", 12);
    std::string word;
    for (std::size_t i = 0; i <= 2 * piece; ++i)
        word += mix[i % mix.size()];
    word[piece] = '\x85';
    word[2 * piece] = '\xa0';
    return word;
}

TEST_P(Bytes, OnlyTheSixWhitespaceBytesEndTheWord)
{
    std::vector<std::string> inputs;
    for (int b = 0; b < 256; ++b)
        inputs.push_back(std::string("s") + static_cast<char>(b) + "dd\n");
    inputs.push_back(long_word() + "\n");
    inputs.push_back(std::string(piece, 'd') + "\v" + std::string(piece + 1, 's') + "\n");
    for (const std::string& input : inputs) {
        Spawn how = for_tally();
        how.env = GetParam().env;
        how.input = input;
        SCOPED_TRACE("input: " + shown(input));
        ASSERT_NO_FATAL_FAILURE(expect_answer(run(tally, how), model(input)));
    }
}

const std::vector<Locale> locales = {
    {"Inherited", {}},
    {"LangCUtf8", {"LANG=C.UTF-8"}},
    {"LcAllCUtf8", {"LC_ALL=C.UTF-8"}},
    {"Latin1", {"LANG=en_US.ISO-8859-1", "LC_CTYPE=en_US.ISO-8859-1", "LC_ALL=en_US.ISO-8859-1"}},
    {"NoSuchLocale", {"LC_ALL=no_SUCH.locale"}},
};

INSTANTIATE_TEST_SUITE_P(Locales, Bytes, testing::ValuesIn(locales),
                         [](const testing::TestParamInfo<Locale>& info) { return info.param.name; });

TEST(Arguments, AreIgnored)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {"--help"}, {"-"}, {"/etc/passwd"}, {"sss", "sss"}};
    for (const auto& args : argument_lists) {
        Spawn how = for_tally();
        how.args = args;
        how.input = "dd\n";
        SCOPED_TRACE("first argument: " + args.front());
        ASSERT_NO_FATAL_FAILURE(expect_answer(run(tally, how), "d 2"));
    }
}

// Standard streams that are closed, empty, unreadable or full.
struct Streams {
    const char* name;
    const char* in;   // a file to read, "closed", or null for a pipe holding "sodd\n"
    const char* out;  // a file to write, "closed", or null for the pipe that captures
    const char* line; // the answer, where the output is captured
};

void PrintTo(const Streams& s, std::ostream* os)
{
    *os << s.name;
}

const std::vector<Streams> streams = {
    {"InputClosed", "closed", nullptr, "s 0"},        {"InputDevNull", "/dev/null", nullptr, "s 0"},
    {"InputDirectory", "/", nullptr, "s 0"},          {"OutputClosed", nullptr, "closed", nullptr},
    {"OutputDevFull", nullptr, "/dev/full", nullptr}, {"BothClosed", "closed", "closed", nullptr},
};

class Descriptors : public testing::TestWithParam<Streams> {};

TEST_P(Descriptors, GiveStatusZeroAndNoErrors)
{
    const auto& [name, in, out, line] = GetParam();
    Spawn how = for_tally();
    how.input = "sodd\n";
    how.stdin_closed = in && std::string(in) == "closed";
    how.stdin_path = in && !how.stdin_closed ? in : "";
    how.stdout_closed = out && std::string(out) == "closed";
    how.stdout_path = out && !how.stdout_closed ? out : "";
    const Outcome got = run(tally, how);
    if (line) {
        expect_answer(got, line);
    } else {
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.err, "");
        EXPECT_FALSE(got.timed_out);
        expect_nothing_left(got);
    }
}

INSTANTIATE_TEST_SUITE_P(Standard, Descriptors, testing::ValuesIn(streams),
                         [](const testing::TestParamInfo<Streams>& info) { return info.param.name; });

// A temporary file in $TMPDIR (else /tmp), removed when done.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& contents)
    {
        const char* dir = std::getenv("TMPDIR");
        std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tally-test-XXXXXX";
        const int fd = mkstemp(name.data());
        EXPECT_GE(fd, 0);
        path = name;
        EXPECT_TRUE(write_all(fd, contents));
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
};

TEST(Files, InputFromAndOutputToRegularFiles)
{
    const TempFile input("  \n\tsoddo o\nddd\n");
    const TempFile output("");
    Spawn how = for_tally();
    how.stdin_path = input.path;
    how.stdout_path = output.path;
    const Outcome got = run(tally, how);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    expect_nothing_left(got);
    FILE* f = std::fopen(output.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[128];
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "d 2" + line_end);
}

// Words that end just before, on and just after the edge of a piece (and of
// the 512-byte stream buffer, BUFSIZ, that libstdc++ reads through on
// Windows), then the end of the input, whitespace or Ctrl-Z, with or
// without a longer word of s after it. A word of d alone shows a byte lost
// or counted twice, and the longer word one taken for part of it.
// What follows the word: whitespace, and after it, where `then_word` is
// set, a longer word of s and the same whitespace again. The inputs are
// made as each case runs, so that this process holds one at a time.
struct Boundary {
    std::size_t length;
    const char* name;
    const char* space;
    bool then_word;

    std::string input() const
    {
        std::string in = std::string(length, 'd') + space;
        if (then_word)
            in += std::string(std::max(length, 3 * piece) + 2, 's') + space;
        return in;
    }
};

void PrintTo(const Boundary& b, std::ostream* os)
{
    *os << b.length << " times d, then " << shown(b.space) << (b.then_word ? " and a longer word" : "");
}

class PieceEdges : public testing::TestWithParam<Boundary> {};

TEST_P(PieceEdges, CountEveryByteOnce)
{
    const std::string input = GetParam().input();
    expect_answer(tally_on(input), model(input));
}

std::vector<Boundary> boundaries()
{
    const Boundary afters[] = {
        {0, "End", "", false},
        {0, "CarriageReturn", "\r", false},
        {0, "CrLf", "\r\n", false},
        {0, "SpaceAndWord", " ", true},
        {0, "TabAndWord", "\t", true},
        {0, "LineAndWord", "\n", true},
        {0, "VerticalTabAndWord", "\v", true},
        {0, "FormFeedAndWord", "\f", true},
        {0, "CarriageReturnAndWord", "\r", true},
        {0, "CrLfAndWord", "\r\n", true},
        {0, "CtrlZAndWord", "\x1a", true},
    };
    const std::set<std::size_t> lengths = {511,       512,           513,       piece - 1,     piece,
                                           piece + 1, 2 * piece - 1, 2 * piece, 2 * piece + 1, 3 * piece};
    std::vector<Boundary> all;
    for (const std::size_t length : lengths)
        for (Boundary after : afters) {
            after.length = length;
            all.push_back(after);
        }
    return all;
}

std::string boundary_name(const testing::TestParamInfo<Boundary>& info)
{
    return std::to_string(info.param.length) + "Then" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lengths, PieceEdges, testing::ValuesIn(boundaries()), boundary_name);

// The byte just after a full piece is looked at on its own, before it is
// read: each byte here is one that a look held in a char, or a locale's
// idea of a space, would take for the end of the word or the input (0xFF
// is EOF as a signed char), and what the stream makes of it.
struct AfterPiece {
    const char* name;
    char byte;
    bool ends_on_windows; // the input, in a Windows text stream
};

void PrintTo(const AfterPiece& a, std::ostream* os)
{
    *os << a.name;
}

class AfterAFullPiece : public testing::TestWithParam<std::tuple<AfterPiece, std::size_t>> {};

TEST_P(AfterAFullPiece, TheByteIsReadAsTheStreamGivesIt)
{
    const auto& [after, pieces] = GetParam();
    const std::size_t length = pieces * piece;
    const bool ends = text_mode && after.ends_on_windows;
    expect_answer(tally_on(std::string(length, 'd') + after.byte + "dd\n"),
                  "d " + std::to_string(ends ? length : length + 2));
}

const std::vector<AfterPiece> after_piece = {
    {"Ff", '\xff', false},  {"Nul", '\0', false},    {"CtrlZ", ctrl_z, true},
    {"Nel", '\x85', false}, {"Nbsp", '\xa0', false},
};

INSTANTIATE_TEST_SUITE_P(Bytes, AfterAFullPiece,
                         testing::Combine(testing::ValuesIn(after_piece),
                                          testing::Values(std::size_t{1}, std::size_t{2})),
                         [](const testing::TestParamInfo<std::tuple<AfterPiece, std::size_t>>& info) {
                             return std::string(std::get<0>(info.param).name) + "After" +
                                    std::to_string(std::get<1>(info.param)) + "Pieces";
                         });

// Callers at a console or at the end of a pipe that stays open see the
// answer as soon as the word has ended, not when the input ends.
// Where there is a `then`, the input comes in two writes, `first` and
// `then`, each after a pause: nothing is there yet when tally starts, nor
// after the first part of the word.
TEST(Responsive, AnswersOnceTheWordEndsWhileInputStaysOpen)
{
    const struct {
        const char* name;
        std::string first, then;
        std::string line;
    } cases[] = {
        {"ShortWordThenLine", "sodd\n", "", "d 2"},
        {"ShortWordThenCrLf", "sodd\r\n", "", "d 2"},
        {"ShortWordThenSpace", "sodd ", "", "d 2"},
        {"FullPieceThenLine", std::string(piece, 'o') + "\n", "", "o " + std::to_string(piece)},
        {"PieceAndOneThenSpace", std::string(piece + 1, 'o') + " ", "", "o " + std::to_string(piece + 1)},
        {"WordAfterAPause", "", "sodd\n", "d 2"},
        {"WordWithAPauseInIt", "so", "dd\n", "d 2"},
        {"PieceThenAPause", std::string(piece, 'o'), "oo\n", "o " + std::to_string(piece + 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spawn how = for_tally();
        if (c.then.empty()) {
            how.input = c.first;
        } else {
            how.feed = [&](int fd) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (!c.first.empty() && !write_all(fd, c.first))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                write_all(fd, c.then);
            };
        }
        how.hold_stdin = true;
        how.timeout = 20;
        ASSERT_NO_FATAL_FAILURE(expect_answer(run(tally, how), c.line));
    }
}

TEST(Responsive, AnswersAtATerminal)
{
    if (text_mode)
        GTEST_SKIP() << "a POSIX terminal: Windows has consoles, which a tally.exe run here never meets";
    // Typed ahead of the program's start, and the terminal stays open: a
    // line, or a word that a first Ctrl-D hands over and a second ends.
    for (const char* typed : {"  soddo\n", "  soddo\x04\x04"}) {
        SCOPED_TRACE("typed: " + shown(typed));
        // Where no pseudo-terminal can be had (a chroot or container without
        // /dev/pts), there is no terminal to answer at.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0)
            GTEST_SKIP() << "no pseudo-terminal here: posix_openpt: " << std::strerror(errno);
        if (grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
            const int error = errno;
            close(master);
            GTEST_SKIP() << "no pseudo-terminal here: grantpt, unlockpt or ptsname: " << std::strerror(error);
        }
        ASSERT_TRUE(write_all(master, typed));
        Spawn how = for_tally();
        how.stdin_path = ptsname(master);
        how.timeout = 20;
        const Outcome got = run(tally, how);
        close(master);
        ASSERT_NO_FATAL_FAILURE(expect_answer(got, "d 2"));
    }
}

// The other side of the same promise: while the word may still go on, the
// program waits for it and answers nothing yet.
TEST(Responsive, WaitsWhileTheWordMayGoOn)
{
    for (const std::size_t length : {std::size_t{4}, piece, 2 * piece}) {
        SCOPED_TRACE(std::to_string(length) + " bytes and no end yet");
        Spawn how = for_tally();
        how.input = std::string(length, 's');
        how.hold_stdin = true;
        how.timeout = 1;
        const Outcome got = run(tally, how);
        EXPECT_TRUE(got.timed_out);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "");
        expect_nothing_left(got);
    }
}

// A word of 2^32 + 3 characters, streamed through a pipe: its true count,
// past what 32 bits hold (a long's on Windows, a std::size_t's on the 32-bit
// targets, a total kept in 32 bits anywhere), in memory that does not grow
// with it. Every byte of it goes through tally's own reading, so it is the
// least that passes 2^32, in every build; it is the suite's longest case by
// far (tests/CMakeLists.txt has its times), started first so that the
// others run beside it. Only the standalone suite may be told to feed less
// (TALLY_TEST_LONG_WORD_BITS), where another run has fed this tally as much.
TEST(LongWord, CountsExactlyInFlatMemory)
{
    constexpr std::uint64_t length = (std::uint64_t{1} << TALLY_LONG_WORD_BITS) + 3;
    Spawn how = for_tally();
    how.feed = [](int fd) {
        const std::string block(1 << 20, 's');
        for (std::uint64_t left = length; left > 0;) {
            const std::size_t k = left < block.size() ? static_cast<std::size_t>(left) : block.size();
            if (!write_all(fd, std::string_view(block).substr(0, k)))
                return;
            left -= k;
        }
        write_all(fd, "\n");
    };
    how.timeout = TALLY_LONG_WORD_TIMEOUT - 5; // within the case's own time-out
    const Outcome got = run(tally, how);
    expect_answer(got, "s " + std::to_string(length));
    EXPECT_GT(got.peak_kib, 0);
    EXPECT_LE(got.peak_kib, long_word_bound_kib) << "peak resident memory in KiB";
}

// A short word takes no more than the promise either: a tally that held
// memory that it did not need would.
TEST(ShortWord, TakesLittleMemory)
{
    Spawn how = for_tally();
    how.input = "sodd\n";
    const Outcome got = run(tally, how);
    expect_answer(got, "d 2");
    EXPECT_GT(got.peak_kib, 0);
    EXPECT_LE(got.peak_kib, short_word_bound_kib) << "peak resident memory in KiB";
}

TEST(Random, MatchesAPlainModelOfTheRules)
{
    std::mt19937_64 rng(20261222);
    const std::string word_bytes("sdoSDOaz\0\x80\x85\xa0\xff", 13);
    const std::string alphabet = word_bytes + whitespace + ctrl_z;
    // The letters that count are drawn more often, so that they compete.
    std::discrete_distribution<std::size_t> in_word({6, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    std::discrete_distribution<std::size_t> any({6, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_EQ(in_word.max() + 1, word_bytes.size());
    ASSERT_EQ(any.max() + 1, alphabet.size());
    for (int round = 0; round < 600; ++round) {
        std::string input;
        // Now and then a word that crosses the edge of a piece or two.
        if (round % 30 == 0) {
            const auto length = std::uniform_int_distribution<std::size_t>(piece - 64, 2 * piece + 64)(rng);
            for (std::size_t i = 0; i < length; ++i)
                input += word_bytes[in_word(rng)];
        }
        const auto length = std::uniform_int_distribution<std::size_t>(0, 48)(rng);
        for (std::size_t i = 0; i < length; ++i)
            input += alphabet[any(rng)];
        SCOPED_TRACE("round " + std::to_string(round) + ", input: " + shown(input));
        expect_answer(tally_on(input), model(input));
        if (HasFailure())
            return;
    }
}

} // namespace
