// tally as its callers meet it: the built program run as a child process,
// bytes on its standard input, its standard output, standard error and exit
// status checked.

#include "child.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// The tally under test, after the emulator that runs it where it was built
// for another processor.
const std::vector<std::string> tally = {TALLY_COMMAND};
constexpr std::size_t piece = TALLY_PIECE; // the most of the word it holds at once
const std::string whitespace = " \t\n\v\f\r";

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

// The rules, written again as plainly as they can be, to compare against.
std::string model(std::string_view in)
{
    const auto space = [](char c) { return whitespace.find(c) != std::string::npos; };
    std::size_t begin = 0;
    while (begin < in.size() && space(in[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < in.size() && !space(in[end]))
        ++end;
    std::map<char, long> count;
    for (const char c : in.substr(begin, end - begin))
        ++count[c];
    char best = 's';
    for (const char c : {'d', 'o'})
        if (count[c] > count[best])
            best = c;
    return std::string(1, best) + " " + std::to_string(count[best]) + "\n";
}

Outcome tally_on(std::string input)
{
    Spawn how;
    how.input = std::move(input);
    return run(tally, how);
}

// The whole of what a caller sees: one answer line, nothing on standard
// error, status 0.
void expect_answer(const Outcome& got, const std::string& line)
{
    EXPECT_EQ(got.out, line);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
    EXPECT_FALSE(got.timed_out);
}

struct Case {
    const char* name;
    std::string input;
    std::string line;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << shown(c.input);
}

std::string case_name(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class Answer : public testing::TestWithParam<Case> {};

TEST_P(Answer, IsTheLineForTheFirstWord)
{
    SCOPED_TRACE("input: " + shown(GetParam().input));
    expect_answer(tally_on(GetParam().input), GetParam().line);
}

const std::vector<Case> words = {
    {"NothingAtAll", "", "s 0\n"},
    {"OnlyWhitespace", " \t\n\v\f\r  \n\n", "s 0\n"},
    {"NoneOfTheThree", "xyz\n", "s 0\n"},
    {"OneOfEach", "sdo\n", "s 1\n"},
    {"TieOfDAndO", "ddoo\n", "d 2\n"},
    {"OWins", "oosd\n", "o 2\n"},
    {"DAheadOfOOnTie", "ssdddooo\n", "d 3\n"},
    {"TieOfSAndD", "dsds\n", "s 2\n"},
    {"TieOfSAndO", "osos\n", "s 2\n"},
    {"UpperCaseOnly", "SSSDDO\n", "s 0\n"},
    {"UpperCaseIgnored", "SSSddo\n", "d 2\n"},
    {"LeadingWhitespaceSkipped", "\t\n\n   ooo\n", "o 3\n"},
    {"SecondWordIgnored", "odd sss\n", "d 2\n"},
    {"CarriageReturnLineFeed", "sodd\r\n", "d 2\n"},
    {"NoLineEnd", "oo", "o 2\n"},
    {"EndsAtSpace", "dd sss", "d 2\n"},
    {"EndsAtTab", "dd\tsss", "d 2\n"},
    {"EndsAtLineFeed", "dd\nsss", "d 2\n"},
    {"EndsAtVerticalTab", "dd\vsss", "d 2\n"},
    {"EndsAtFormFeed", "dd\fsss", "d 2\n"},
    {"EndsAtCarriageReturn", "dd\rsss", "d 2\n"},
    {"LaterLinesIgnored", "\v\f\r sodo\nsss\nsss\n", "o 2\n"},
    {"ManyDigits", std::string(1234567, 'o') + "\n", "o 1234567\n"},
};

INSTANTIATE_TEST_SUITE_P(Words, Answer, testing::ValuesIn(words), case_name);

// Every byte but the six whitespace bytes belongs to the word, whatever
// locale the environment names, installed or not: the program never takes
// one from it.
TEST(Bytes, OnlyTheSixWhitespaceBytesEndTheWord)
{
    const std::vector<std::vector<std::string>> environments = {
        {},
        {"LANG=C.UTF-8"},
        {"LC_ALL=C.UTF-8"},
        {"LANG=en_US.ISO-8859-1", "LC_CTYPE=en_US.ISO-8859-1", "LC_ALL=en_US.ISO-8859-1"},
        {"LC_ALL=no_SUCH.locale"},
    };
    for (const auto& env : environments) {
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            Spawn how;
            how.env = env;
            how.input = std::string("s") + c + "dd\n";
            SCOPED_TRACE("input: " + shown(how.input) + (env.empty() ? "" : " with " + env.back()));
            expect_answer(run(tally, how), model(how.input));
        }
    }
}

TEST(Arguments, AreIgnored)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {"--help"}, {"-"}, {"/etc/passwd"}, {"sss", "sss"}};
    for (const auto& args : argument_lists) {
        Spawn how;
        how.args = args;
        how.input = "dd\n";
        SCOPED_TRACE("first argument: " + args.front());
        expect_answer(run(tally, how), "d 2\n");
    }
}

// Standard streams that are closed, empty, unreadable or full.
struct Streams {
    const char* name;
    const char* in;  // a file to read, "closed", or null for a pipe holding "sodd\n"
    const char* out; // a file to write, "closed", or null for the pipe that captures
    std::string line;
};

void PrintTo(const Streams& s, std::ostream* os)
{
    *os << s.name;
}

const std::vector<Streams> streams = {
    {"InputClosed", "closed", nullptr, "s 0\n"}, {"InputDevNull", "/dev/null", nullptr, "s 0\n"},
    {"InputDirectory", "/", nullptr, "s 0\n"},   {"OutputClosed", nullptr, "closed", ""},
    {"OutputDevFull", nullptr, "/dev/full", ""}, {"BothClosed", "closed", "closed", ""},
};

class Descriptors : public testing::TestWithParam<Streams> {};

TEST_P(Descriptors, GiveStatusZeroAndNoErrors)
{
    const auto& [name, in, out, line] = GetParam();
    Spawn how;
    how.input = "sodd\n";
    how.stdin_closed = in && std::string(in) == "closed";
    how.stdin_path = in && !how.stdin_closed ? in : "";
    how.stdout_closed = out && std::string(out) == "closed";
    how.stdout_path = out && !how.stdout_closed ? out : "";
    const Outcome got = run(tally, how);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.out, line);
}

INSTANTIATE_TEST_SUITE_P(Standard, Descriptors, testing::ValuesIn(streams),
                         [](const testing::TestParamInfo<Streams>& info) { return info.param.name; });

// A temporary file, removed when done.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& contents)
    {
        char name[] = "/tmp/tally-test-XXXXXX";
        const int fd = mkstemp(name);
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
    const TempFile output("left over from before, and longer than the answer\n");
    Spawn how;
    how.stdin_path = input.path;
    how.stdout_path = output.path;
    const Outcome got = run(tally, how);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    FILE* f = std::fopen(output.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[128];
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "d 2\n");
}

// Words that end just before, on and just after the edge of a piece, then
// whitespace with a longer word of s after it, the end of the input, or a
// carriage return. A word of d alone shows a byte lost or counted twice.
struct Boundary {
    std::size_t length;
    const char* name; // of what comes after
    std::string after;
};

void PrintTo(const Boundary& b, std::ostream* os)
{
    *os << b.length << " times d, then " << shown(b.after);
}

class PieceEdges : public testing::TestWithParam<Boundary> {};

TEST_P(PieceEdges, CountEveryByteOnce)
{
    const auto& [length, name, after] = GetParam();
    expect_answer(tally_on(std::string(length, 'd') + after), "d " + std::to_string(length) + "\n");
}

std::vector<Boundary> boundaries()
{
    const std::string more(3 * piece + 2, 's');
    const std::pair<const char*, std::string> afters[] = {
        {"End", ""},
        {"CarriageReturn", "\r"},
        {"CrLf", "\r\n"},
        {"SpaceAndWord", " " + more},
        {"LineAndWord", "\n" + more + "\n"},
    };
    std::vector<Boundary> all;
    for (const std::size_t length :
         {piece - 1, piece, piece + 1, 2 * piece - 1, 2 * piece, 2 * piece + 1, 3 * piece})
        for (const auto& [name, after] : afters)
            all.push_back({length, name, after});
    return all;
}

std::string boundary_name(const testing::TestParamInfo<Boundary>& info)
{
    return std::to_string(info.param.length) + "Then" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lengths, PieceEdges, testing::ValuesIn(boundaries()), boundary_name);

// Callers at a console or at the end of a pipe that stays open see the
// answer as soon as the word has ended, not when the input ends.
TEST(Responsive, AnswersOnceTheWordEndsWhileInputStaysOpen)
{
    const std::vector<Case> cases = {
        {"ShortWordThenLine", "sodd\n", "d 2\n"},
        {"ShortWordThenSpace", "sodd ", "d 2\n"},
        {"FullPieceThenLine", std::string(piece, 'o') + "\n", "o " + std::to_string(piece) + "\n"},
        {"PieceAndOneThenSpace", std::string(piece + 1, 'o') + " ", "o " + std::to_string(piece + 1) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spawn how;
        how.input = c.input;
        how.hold_stdin = true;
        how.timeout = 20;
        expect_answer(run(tally, how), c.line);
    }
}

TEST(Responsive, AnswersAtATerminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // Typed ahead of the program's start, and the terminal stays open.
    ASSERT_TRUE(write_all(master, "  soddo\n"));
    Spawn how;
    how.stdin_path = ptsname(master);
    how.timeout = 20;
    expect_answer(run(tally, how), "d 2\n");
    close(master);
}

// The other side of the same promise: while the word may still go on, the
// program waits for it and answers nothing yet.
TEST(Responsive, WaitsWhileTheWordMayGoOn)
{
    for (const std::size_t length : {std::size_t{4}, piece, 2 * piece}) {
        SCOPED_TRACE(std::to_string(length) + " bytes and no end yet");
        Spawn how;
        how.input = std::string(length, 's');
        how.hold_stdin = true;
        how.timeout = 1;
        const Outcome got = run(tally, how);
        EXPECT_TRUE(got.timed_out);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "");
    }
}

// A word longer than 2^31 characters, streamed through a pipe: its true
// count, in memory that does not grow with it.
TEST(LongWord, CountsPast31BitsInFlatMemory)
{
    constexpr std::uint64_t length = (std::uint64_t{1} << 31) + 5;
    Spawn how;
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
    how.timeout = 600;
    const Outcome got = run(tally, how);
    expect_answer(got, "s 2147483653\n");
    EXPECT_LT(got.peak_kib, 64 * 1024) << "peak resident memory in KiB";
}

TEST(Random, MatchesAPlainModelOfTheRules)
{
    std::mt19937_64 rng(20261222);
    const std::string word_bytes("sdoSDOaz\0\x80\x85\xa0\xff", 13);
    const std::string alphabet = word_bytes + whitespace;
    // The letters that count are drawn more often, so that they compete.
    std::discrete_distribution<std::size_t> in_word({6, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    std::discrete_distribution<std::size_t> any({6, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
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
