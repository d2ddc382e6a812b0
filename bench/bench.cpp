// Benchmark of tally against the limits of getting its input in and of
// starting a process, and against what a user would otherwise type.
//
// Usage: tally_bench DIR [NAME TALLY]...
//        tally_bench --short DIR
//
// Writes its inputs to DIR: a word of 1 GiB and one of 16 MiB, each a seeded
// mix of s, d, o and other letters whose answer it works out as it writes.
// The yardsticks:
// - drain: reads the same standard input through the same stream buffer and
//   throws it away, in the block size that it finds fastest here, from 8 KiB
//   to 1 MiB, for the file and for the pipe apart;
// - floor: reads the word exactly as tally does, by formatted extraction a
//   piece at a time, and counts nothing;
// - hello: a minimal program, linked as tally is, that writes one line
//   with one call;
// - a Python one-liner that counts the first word's letters, where python3
//   was found when the build was configured.
// Each NAME and TALLY that follow DIR are a distribution's name and this
// tally built with that distribution's flags, held against this build's
// tally on the 1 GiB word.
// Each comparison runs tally and one yardstick in turn, a pair at a time,
// with nothing else between them, and takes the median of the pairs'
// ratios, printed with the middle half of them beside it. Every answer is
// checked, and a wrong one stops the benchmark before it prints a figure.
// It prints the ratios with the targets and verdicts, median wall times,
// tally's throughput and the highest peak resident memory of any run, and
// beside tally's ratio to the drain the floor's: how far the way of reading
// alone is from it. That gap follows the machine (the same code gave 4.0 one
// day and 8.3 another), not tally, so the drain sets no target; tally is
// held to the floor.
//
// --short takes a few seconds, for CI: tally against the floor on a word of
// 32 MiB from a file, and against the minimal program on a short word, with
// fewer pairs. It fails where either median passes 1.5, a bound that a busy
// machine's noise stays far below and a tally that reads standard input a
// byte per call passes many times over.

#include "child.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string python = PYTHON_PATH;
const std::string one_liner = "import sys; w = (sys.stdin.buffer.read().split(None, 1) or [b''])[0]; "
                              "c = [w.count(x) for x in b'sdo']; m = max(c); print('sdo'[c.index(m)], m)";

struct Word {
    std::string path;
    std::uint64_t length; // of the word alone
    std::string answer;
};

// This process stays small, in blocks of 64 KiB: until exec, each child holds
// a copy of its memory, which counts in the child's peak.
constexpr std::size_t block_size = 64 << 10;

// Writes a word of `length` letters and a line end to `path`.
Word make_word(const std::string& path, std::uint64_t length, std::uint64_t seed)
{
    const std::string letters = "sdoabcefghiklmnr";
    std::array<std::uint64_t, 256> count{};
    std::uint64_t x = seed; // xorshift64*
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string block(block_size, '\0');
    for (std::uint64_t left = length; left > 0;) {
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        for (std::size_t i = 0; i < k; ++i) {
            x ^= x >> 12;
            x ^= x << 25;
            x ^= x >> 27;
            block[i] = letters[(x * 0x2545F4914F6CDD1DULL) >> 60];
            ++count[static_cast<unsigned char>(block[i])];
        }
        file.write(block.data(), static_cast<std::streamsize>(k));
        left -= k;
    }
    file << '\n';
    if (!file)
        throw std::runtime_error("cannot write " + path);

    char best = 's';
    for (const char c : {'d', 'o'})
        if (count[static_cast<unsigned char>(c)] > count[static_cast<unsigned char>(best)])
            best = c;
    return {path, length,
            std::string(1, best) + " " + std::to_string(count[static_cast<unsigned char>(best)]) + "\n"};
}

Spawn from_file(const Word& w)
{
    Spawn how;
    how.stdin_path = w.path;
    return how;
}

// Feeds a file into the child's pipe, as `cat FILE |` would, a pipe's worth
// at a time.
Spawn through_pipe(const Word& w)
{
    Spawn how;
    how.feed = [path = w.path](int fd) {
        std::ifstream file(path, std::ios::binary);
        std::vector<char> block(block_size);
        while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0)
            if (!write_all(fd, std::string_view(block.data(), static_cast<std::size_t>(file.gcount()))))
                return;
    };
    return how;
}

struct Program {
    std::string name; // as the tables show it
    std::string path;
    std::vector<std::string> args;
    std::string answer; // all that it may write
};

Program tally(const Word& w)
{
    return {"tally", TALLY_PATH, {}, w.answer};
}

struct Built {
    std::string name; // of the distribution whose flags it was built with
    std::string path;
};

Program built_as(const Built& b, const Word& w)
{
    return {"tally built with " + b.name + "'s flags", b.path, {}, w.answer};
}

Program floor_of(const Word& w)
{
    return {"floor", FLOOR_PATH, {}, std::to_string(w.length) + "\n"};
}

Program drain(long block)
{
    return {
        "drain, " + std::to_string(block / 1024) + " KiB blocks", DRAIN_PATH, {std::to_string(block)}, ""};
}

Program python_for(const std::string& answer)
{
    return {"Python one-liner", python, {"-c", one_liner}, answer};
}

// One program's turn in a pair: `batch` runs in a row, each answer checked,
// and the wall time of them all. A wrong answer stops the benchmark before
// it prints a figure.
double turn(const std::string& what, const Program& program, const Spawn& how, int batch, long& peak_kib)
{
    double total = 0;
    for (int b = 0; b < batch; ++b) {
        Spawn with = how;
        with.args = program.args;
        const Outcome got = run({program.path}, with);
        if (got.out != program.answer || !got.err.empty() || got.status != 0 || got.timed_out) {
            std::cerr << "tally_bench: " << program.name << " on " << what << " wrote \"" << got.out
                      << "\" (status " << got.status << ", errors \"" << got.err << "\"), not \""
                      << program.answer << "\": no figures\n";
            std::exit(1);
        }
        total += got.seconds;
        peak_kib = std::max(peak_kib, got.peak_kib);
    }
    return total;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The value below which a `share` of the sorted values lie, nearest rank.
double quantile(std::vector<double> v, double share)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1) + 0.5)];
}

struct Comparison {
    std::string what;                            // the case
    std::string against;                         // the yardstick's name
    double tally_seconds = 0, other_seconds = 0; // medians, for one run
    std::vector<double> ratios;                  // tally's time over the other's, pair by pair
    long tally_peak_kib = 0, other_peak_kib = 0; // the highest of any run
};

// Runs tally and the other program in turn, one pair to warm up and then
// `pairs` more, nothing else between them. A drift in the machine's speed
// moves both runs of a pair alike, so the median of the pairs' ratios holds
// where a ratio of two medians taken apart would not. Short runs go in
// batches, so that each program meets caches warmed by itself.
Comparison compare(const std::string& what, const Program& tally, const Program& other, const Spawn& how,
                   int pairs, int batch = 1)
{
    std::cerr << what << ": " << tally.name << " against " << other.name << ", " << pairs << " pairs\n";
    Comparison c;
    c.what = what;
    c.against = other.name;
    std::vector<double> mine, theirs;
    for (int pair = -1; pair < pairs; ++pair) {
        const double t = turn(what, tally, how, batch, c.tally_peak_kib);
        const double o = turn(what, other, how, batch, c.other_peak_kib);
        if (pair < 0)
            continue;
        mine.push_back(t / batch);
        theirs.push_back(o / batch);
        c.ratios.push_back(t / o);
    }
    c.tally_seconds = median(mine);
    c.other_seconds = median(theirs);
    return c;
}

std::string seconds(double s)
{
    char text[32];
    if (s < 0.1)
        std::snprintf(text, sizeof text, "%.2f ms", s * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

// The drain's fastest block size for this input, and what each one took.
long fastest_block(const std::string& what, const Spawn& how, std::string& tried)
{
    long best = 0;
    double best_seconds = 0;
    for (long block = 8 << 10; block <= 1 << 20; block *= 2) {
        const Program d = drain(block);
        std::vector<double> times;
        long peak = 0;
        for (int r = -1; r < 3; ++r) {
            const double s = turn(what, d, how, 1, peak);
            if (r >= 0)
                times.push_back(s);
        }
        const double s = median(times);
        tried += (tried.empty() ? "" : ", ") + std::to_string(block / 1024) + " KiB " + seconds(s);
        if (best == 0 || s < best_seconds) {
            best = block;
            best_seconds = s;
        }
    }
    return best;
}

std::string mib(long kib)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
    return text;
}

std::string fixed(double x, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return text;
}

// The median of `values` with the middle half of them beside it.
std::string spread(const std::vector<double>& values, int decimals)
{
    return fixed(median(values), decimals) + " (" + fixed(quantile(values, 0.25), decimals) + "–" +
           fixed(quantile(values, 0.75), decimals) + ")";
}

struct Row {
    const Comparison& c;
    std::uint64_t bytes; // read by tally; 0: no throughput to show
    double target;       // the most that tally's time may be, as a ratio to the other's; 0 for none
    const Comparison* floor = nullptr; // the floor against the same yardstick, shown beside
};

void print(const std::vector<Row>& rows)
{
    std::cout << "| case | tally | against | its time | ratio | the floor against it | pairs | target | met "
                 "| tally throughput | tally peak | its peak |\n"
              << "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const auto& [c, bytes, target, floor] : rows) {
        const double ratio = median(c.ratios);
        const std::string throughput =
            bytes > 0 ? fixed(static_cast<double>(bytes) / (1 << 20) / c.tally_seconds, 0) + " MiB/s" : "-";
        std::cout << "| " << c.what << " | " << seconds(c.tally_seconds) << " | " << c.against << " | "
                  << seconds(c.other_seconds) << " | " << spread(c.ratios, 2) << " | "
                  << (floor ? spread(floor->ratios, 2) : "-") << " | " << c.ratios.size() << " | "
                  << (target > 0 ? "at most " + fixed(target, 2) : "-") << " | "
                  << (target > 0 ? (ratio <= target ? "yes" : "no") : "-") << " | " << throughput << " | "
                  << mib(c.tally_peak_kib) << " | " << mib(c.other_peak_kib) << " |\n";
    }
}

// Rows where tally must be at least `target` times as fast as the other;
// a row without one (0) is shown, not held to it.
void print_speed_ups(const std::vector<Row>& rows)
{
    std::cout << "| case | tally | against | its time | tally faster by | pairs | target | met | its peak |\n"
              << "| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const auto& [c, bytes, target, floor] : rows) {
        std::vector<double> by;
        for (const double r : c.ratios)
            by.push_back(1 / r);
        std::cout << "| " << c.what << " | " << seconds(c.tally_seconds) << " | " << c.against << " | "
                  << seconds(c.other_seconds) << " | " << spread(by, 1) << " times | " << by.size() << " | "
                  << (target > 0 ? "at least " + fixed(target, 0) + " times" : "-") << " | "
                  << (target > 0 ? (median(by) >= target ? "yes" : "no") : "-") << " | "
                  << mib(c.other_peak_kib) << " |\n";
    }
}

// Rows of tally built with a distribution's flags against this build's.
void print_built(const std::vector<std::pair<Built, Comparison>>& rows, double target)
{
    std::cout
        << "| case | built with | its time | this build's time | ratio | pairs | target | met | its peak "
           "| this build's peak |\n"
        << "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const auto& [b, c] : rows)
        std::cout << "| " << c.what << " | " << b.name << "'s flags | " << seconds(c.tally_seconds) << " | "
                  << seconds(c.other_seconds) << " | " << spread(c.ratios, 2) << " | " << c.ratios.size()
                  << " | at most " << fixed(target, 2) << " | " << (median(c.ratios) <= target ? "yes" : "no")
                  << " | " << mib(c.tally_peak_kib) << " | " << mib(c.other_peak_kib) << " |\n";
}

const Word short_word{"", 4, "d 2\n"};
const Program hello{"minimal program, one write", HELLO_PATH, {}, "s 0\n"};

Spawn short_input()
{
    Spawn how;
    how.input = "sodd\n";
    return how;
}

// A short word's turn is a batch of 10 runs, and its pairs are cheap.
constexpr int short_batch = 10;

int short_run(const std::string& dir)
{
    std::cerr << "writing the input to " << dir << "\n";
    const Word word = make_word(dir + "/word-32m", std::uint64_t{32} << 20, 0x5d2);
    constexpr double bound = 1.5;
    // Two runs a turn, so that a turn outlasts the machine's short hiccups.
    const auto file_floor = compare("32 MiB word, file", tally(word), floor_of(word), from_file(word), 41, 2);
    const auto start = compare("short word, pipe", tally(short_word), hello, short_input(), 101, short_batch);
    print({{file_floor, word.length + 1, bound}, {start, 0, bound}});
    return median(file_floor.ratios) <= bound && median(start.ratios) <= bound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--short") {
        std::filesystem::create_directories(argv[2]);
        return short_run(argv[2]);
    }
    if (argc < 2 || argc % 2 != 0) {
        std::cerr << "usage: tally_bench DIR [NAME TALLY]...\n       tally_bench --short DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<Built> built;
    for (int a = 2; a + 1 < argc; a += 2)
        built.push_back({argv[a], argv[a + 1]});
    std::filesystem::create_directories(dir);

    std::cerr << "writing the inputs to " << dir << "\n";
    const Word large = make_word(dir + "/word-1g", std::uint64_t{1} << 30, 0x5d0);
    const Word medium = make_word(dir + "/word-16m", std::uint64_t{16} << 20, 0x5d1);

    std::string tried_file, tried_pipe;
    const Program drain_file = drain(fastest_block("drain block, 1 GiB file", from_file(large), tried_file));
    const Program drain_pipe =
        drain(fastest_block("drain block, 1 GiB pipe", through_pipe(large), tried_pipe));

    // How many pairs each comparison takes, measured here: on this shared
    // machine single pairs of the 1 GiB word range from 0.7 to 1.7, and the
    // median of 31 pairs stays within about 0.06 of the median of 60.
    constexpr int large_pairs = 31, medium_pairs = 101, short_pairs = 201, python_pairs = 7,
                  python_short_pairs = 31;
    const auto file_floor =
        compare("1 GiB word, file", tally(large), floor_of(large), from_file(large), large_pairs);
    const auto file_drain =
        compare("1 GiB word, file", tally(large), drain_file, from_file(large), large_pairs);
    // The way of reading alone against the same drain: the floor reads as
    // tally does and counts nothing, so no tally that reads so goes below it.
    const auto floor_drain =
        compare("1 GiB word, file", floor_of(large), drain_file, from_file(large), large_pairs);
    const auto pipe_floor =
        compare("1 GiB word, pipe", tally(large), floor_of(large), through_pipe(large), large_pairs);
    const auto pipe_drain =
        compare("1 GiB word, pipe", tally(large), drain_pipe, through_pipe(large), large_pairs);
    const auto pipe_floor_drain =
        compare("1 GiB word, pipe", floor_of(large), drain_pipe, through_pipe(large), large_pairs);
    const auto medium_floor =
        compare("16 MiB word, file", tally(medium), floor_of(medium), from_file(medium), medium_pairs);
    const auto start =
        compare("short word, pipe", tally(short_word), hello, short_input(), short_pairs, short_batch);
    std::vector<std::pair<Built, Comparison>> built_large;
    for (const Built& b : built)
        built_large.emplace_back(
            b, compare("1 GiB word, file", built_as(b, large), tally(large), from_file(large), large_pairs));
    const bool with_python = !python.empty();
    Comparison python_large, python_short;
    if (with_python) {
        python_large = compare("1 GiB word, file", tally(large), python_for(large.answer), from_file(large),
                               python_pairs);
        python_short = compare("short word, pipe", tally(short_word), python_for(short_word.answer),
                               short_input(), python_short_pairs, short_batch);
    }

    std::cout << "Each ratio is the median of tally's time over the other's, pair by pair, with the middle "
                 "half of the pairs' ratios beside it.\n\n";
    const std::uint64_t large_bytes = large.length + 1, medium_bytes = medium.length + 1;
    print({
        {file_floor, large_bytes, 1.15},
        {file_drain, large_bytes, 0, &floor_drain},
        {pipe_floor, large_bytes, 1.15},
        {pipe_drain, large_bytes, 0, &pipe_floor_drain},
        {medium_floor, medium_bytes, 0},
        {start, 0, 1.25},
    });

    // Pages of the runtime come and go by a few KiB from run to run; a peak
    // that grew with the word would differ by far more than this.
    const long small = medium_floor.tally_peak_kib, big = file_floor.tally_peak_kib;
    const bool flat = std::max(small, big) - std::min(small, big) <= 256;
    std::cout << "\ntally's peak resident memory: " << small << " KiB for the 16 MiB word, " << big
              << " KiB for the 1 GiB word (target: at most 4 MiB, the same for both): "
              << (std::max(small, big) <= 4 * 1024 && flat ? "met" : "not met") << "\n"
              << "drain's block sizes tried, median of 3: from the file " << tried_file
              << "; through the pipe " << tried_pipe << "\n\n";

    if (!built.empty()) {
        print_built(built_large, 1.15);
        std::cout << "\n";
    }
    if (with_python)
        // On a short word the one-liner's time is Python starting, which
        // no program goes below: held against the minimal program instead.
        print_speed_ups({{python_large, 0, 5}, {python_short, 0, 0}});
    else
        std::cout
            << "python3 was not found when the build was configured: no rows against the Python one-liner\n";
}
