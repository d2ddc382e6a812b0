// Benchmark of tally against the limits of getting its input in and of
// starting a process, and against what a user would otherwise type.
//
// Usage: tally_bench DIR
//
// Writes its inputs to DIR: a word of 1 GiB and one of 16 MiB, each a seeded
// mix of s, d, o and other letters whose answer it works out as it writes.
// The yardsticks:
// - drain: reads the same standard input through the same stream buffer and
//   throws it away, in the block size that it finds fastest here, from 8 KiB
//   to 1 MiB, for the file and for the pipe apart;
// - floor: reads the word exactly as tally does, by formatted extraction a
//   piece at a time, and counts nothing;
// - hello: a minimal C program, linked as tally is, that writes one line
//   with one call;
// - a Python one-liner that counts the first word's letters, where python3
//   was found when the build was configured.
// The programs of a case run in turn, once each to warm up and then a fixed
// number of times; each answer is checked, and a wrong one stops the
// benchmark before it prints a figure. It prints median wall times, their
// ratios with the targets and verdicts, tally's throughput and the highest
// peak resident memory of any run.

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

struct Figures {
    double seconds; // median wall time
    long peak_kib;  // highest peak resident memory of any run
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the programs in turn on the case `what`, `batch` runs at a time, for
// one round to warm up and then `rounds` more, and checks that each wrote its
// answer and nothing else. Short runs go in batches, so that each program
// meets caches warmed by itself, as in a loop that runs it again and again.
std::vector<Figures> measure(const std::string& what, const std::vector<Program>& programs, const Spawn& how,
                             int rounds, int batch = 1)
{
    std::cerr << what << ":";
    for (const auto& p : programs)
        std::cerr << " " << p.name << ";";
    std::cerr << "\n";
    std::vector<std::vector<double>> times(programs.size());
    std::vector<Figures> figures(programs.size(), {0, 0});
    for (int r = -1; r < rounds; ++r) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            for (int b = 0; b < batch; ++b) {
                Spawn with = how;
                with.args = programs[p].args;
                const Outcome got = run({programs[p].path}, with);
                if (got.out != programs[p].answer || !got.err.empty() || got.status != 0 || got.timed_out) {
                    std::cerr << "tally_bench: " << programs[p].name << " on " << what << " wrote \""
                              << got.out << "\" (status " << got.status << ", errors \"" << got.err
                              << "\"), not \"" << programs[p].answer << "\": no figures\n";
                    std::exit(1);
                }
                if (r >= 0) {
                    times[p].push_back(got.seconds);
                    figures[p].peak_kib = std::max(figures[p].peak_kib, got.peak_kib);
                }
            }
        }
    }
    for (std::size_t p = 0; p < programs.size(); ++p)
        figures[p].seconds = median(times[p]);
    return figures;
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
        const double s = measure(what, {drain(block)}, how, 3)[0].seconds;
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

struct Row {
    std::string what;
    Figures tally;
    std::string against;
    Figures other;
    std::uint64_t bytes; // read by tally; 0: no throughput to show
    double target;       // the most that tally's time may be, as a ratio to the other's; 0 for none
};

void print(const std::vector<Row>& rows)
{
    std::cout << "| case | tally | against | its time | ratio | target | met | tally throughput | tally peak "
                 "| its peak |\n"
              << "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const auto& r : rows) {
        const double ratio = r.tally.seconds / r.other.seconds;
        const std::string throughput =
            r.bytes > 0 ? fixed(static_cast<double>(r.bytes) / (1 << 20) / r.tally.seconds, 0) + " MiB/s"
                        : "-";
        std::cout << "| " << r.what << " | " << seconds(r.tally.seconds) << " | " << r.against << " | "
                  << seconds(r.other.seconds) << " | " << fixed(ratio, 2) << " | "
                  << (r.target > 0 ? "at most " + fixed(r.target, 2) : "-") << " | "
                  << (r.target > 0 ? (ratio <= r.target ? "yes" : "no") : "-") << " | " << throughput << " | "
                  << mib(r.tally.peak_kib) << " | " << mib(r.other.peak_kib) << " |\n";
    }
}

// Rows where tally must be at least `target` times as fast as the other.
void print_speed_ups(const std::vector<Row>& rows)
{
    std::cout << "| case | tally | against | its time | tally faster by | target | met | its peak |\n"
              << "| --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const auto& r : rows) {
        const double by = r.other.seconds / r.tally.seconds;
        std::cout << "| " << r.what << " | " << seconds(r.tally.seconds) << " | " << r.against << " | "
                  << seconds(r.other.seconds) << " | " << fixed(by, 1) << " times | at least "
                  << fixed(r.target, 0) << " times | " << (by >= r.target ? "yes" : "no") << " | "
                  << mib(r.other.peak_kib) << " |\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: tally_bench DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);

    std::cerr << "writing the inputs to " << dir << "\n";
    const Word large = make_word(dir + "/word-1g", std::uint64_t{1} << 30, 0x5d0);
    const Word medium = make_word(dir + "/word-16m", std::uint64_t{16} << 20, 0x5d1);
    const Word short_word{"", 4, "d 2\n"};
    Spawn short_input;
    short_input.input = "sodd\n";
    const bool with_python = !python.empty();

    std::string tried_file, tried_pipe;
    const Program drain_file = drain(fastest_block("drain block, 1 GiB file", from_file(large), tried_file));
    const Program drain_pipe =
        drain(fastest_block("drain block, 1 GiB pipe", through_pipe(large), tried_pipe));

    std::vector<Program> large_programs = {tally(large), floor_of(large), drain_file};
    if (with_python)
        large_programs.push_back(python_for(large.answer));
    const auto file = measure("1 GiB word, file", large_programs, from_file(large), 7);
    const auto pipe =
        measure("1 GiB word, pipe", {tally(large), drain_pipe, floor_of(large)}, through_pipe(large), 7);
    const auto middle =
        measure("16 MiB word, file", {tally(medium), floor_of(medium)}, from_file(medium), 31);
    std::vector<Program> short_programs = {tally(short_word), {"hello", HELLO_PATH, {}, "s 0\n"}};
    if (with_python)
        short_programs.push_back(python_for(short_word.answer));
    const auto start = measure("short word, pipe", short_programs, short_input, 12, 25);

    const std::uint64_t large_bytes = large.length + 1, medium_bytes = medium.length + 1;
    const std::string floor_row = "floor (same reading, no count)";
    print({
        {"1 GiB word, file", file[0], floor_row, file[1], large_bytes, 1.15},
        {"1 GiB word, file", file[0], drain_file.name, file[2], large_bytes, 0},
        {"1 GiB word, pipe", pipe[0], drain_pipe.name, pipe[1], large_bytes, 1.3},
        {"1 GiB word, pipe", pipe[0], floor_row, pipe[2], large_bytes, 0},
        {"16 MiB word, file", middle[0], floor_row, middle[1], medium_bytes, 0},
        {"short word, pipe", start[0], "minimal C program, one write", start[1], 0, 1.25},
    });

    // Pages of the runtime come and go by a few KiB from run to run; a peak
    // that grew with the word would differ by far more than this.
    const long small = middle[0].peak_kib, big = file[0].peak_kib;
    const bool flat = std::max(small, big) - std::min(small, big) <= 256;
    std::cout << "\ntally's peak resident memory: " << small << " KiB for the 16 MiB word, " << big
              << " KiB for the 1 GiB word (target: at most 4 MiB, the same for both): "
              << (std::max(small, big) <= 4 * 1024 && flat ? "met" : "not met") << "\n"
              << "drain's block sizes tried, median of 3: from the file " << tried_file
              << "; through the pipe " << tried_pipe << "\n\n";

    if (with_python)
        print_speed_ups({
            {"1 GiB word, file", file[0], "Python one-liner", file[3], 0, 5},
            {"short word, pipe", start[0], "Python one-liner", start[2], 0, 50},
        });
    else
        std::cout
            << "python3 was not found when the build was configured: no rows against the Python one-liner\n";
}
