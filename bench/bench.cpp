// Benchmark of tally against the cost of getting its input in at all.
//
// Usage: tally_bench DIR
//
// Writes its inputs to DIR: a word of 1 GiB and one of 16 MiB, each a seeded
// mix of s, d, o and other letters whose answer it works out as it writes.
// Then it times tally on each, from the file and (the 1 GiB word) through a
// pipe from a producer, against a drain that reads the same input in large
// blocks and throws it away; and tally on a short word against a minimal
// program that writes one line. Runs alternate between the two programs, and
// each of tally's answers is checked: a wrong one stops the benchmark before
// it prints a figure. It prints one table of median wall times, their ratio,
// tally's throughput and the peak resident memory of both.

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

const std::string tally = TALLY_PATH;
const std::string drain = DRAIN_PATH;
const std::string hello = HELLO_PATH;

struct Word {
    std::string path;
    std::uint64_t bytes; // as the programs read them, with the line end
    std::string answer;
};

// Writes a word of `length` letters and a line end to `path`.
Word make_word(const std::string& path, std::uint64_t length, std::uint64_t seed)
{
    const std::string letters = "sdoabcefghiklmnr";
    std::array<std::uint64_t, 256> count{};
    std::uint64_t x = seed; // xorshift64*
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, '\0');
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
    return {path, length + 1,
            std::string(1, best) + " " + std::to_string(count[static_cast<unsigned char>(best)]) + "\n"};
}

// Feeds a file into the child's pipe, as `cat FILE |` would.
std::function<void(int)> producer(const std::string& path)
{
    return [path](int fd) {
        std::ifstream file(path, std::ios::binary);
        std::vector<char> block(1 << 20);
        while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0)
            if (!write_all(fd, std::string_view(block.data(), static_cast<std::size_t>(file.gcount()))))
                return;
    };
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

// Runs `a` and `b` in turn on the case `what`, once each to warm up and then
// `runs` times, and checks that each wrote what it should and nothing else.
std::pair<Figures, Figures> compare(const std::string& what, const std::string& a, const std::string& a_out,
                                    const std::string& b, const std::string& b_out, const Spawn& how,
                                    int runs)
{
    std::cerr << what << "\n";
    std::vector<double> times[2];
    long peak[2] = {0, 0};
    for (int r = -1; r < runs; ++r) {
        for (int p = 0; p < 2; ++p) {
            const std::string& program = p == 0 ? a : b;
            const std::string& want = p == 0 ? a_out : b_out;
            const Outcome got = run(program, how);
            if (got.out != want || !got.err.empty() || got.status != 0 || got.timed_out) {
                std::cerr << "tally_bench: " << program << " on " << what << " wrote \"" << got.out
                          << "\" (status " << got.status << ", errors \"" << got.err << "\"), not \"" << want
                          << "\": no figures\n";
                std::exit(1);
            }
            if (r >= 0) {
                times[p].push_back(got.seconds);
                peak[p] = std::max(peak[p], got.peak_kib);
            }
        }
    }
    return {{median(times[0]), peak[0]}, {median(times[1]), peak[1]}};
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

std::string mib(long kib)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
    return text;
}

struct Row {
    std::string what;
    std::string against;
    Figures tally, other;
    std::uint64_t bytes; // 0: no throughput to show
    double target;       // the most tally's time may be, as a ratio to the other's; 0 for none
    std::string aim;
};

void print(const std::vector<Row>& rows)
{
    std::cout << "| case | tally | against | ratio | target | met | tally throughput | tally peak | against "
                 "peak |\n"
              << "| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const auto& r : rows) {
        const double ratio = r.tally.seconds / r.other.seconds;
        char cells[64];
        if (r.target > 0)
            std::snprintf(cells, sizeof cells, "%.2f | at most %.1f%s | %s", ratio, r.target, r.aim.c_str(),
                          ratio <= r.target ? "yes" : "no");
        else
            std::snprintf(cells, sizeof cells, "%.2f | - | -", ratio);
        std::string throughput = "-";
        if (r.bytes > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.0f MiB/s",
                          static_cast<double>(r.bytes) / (1 << 20) / r.tally.seconds);
            throughput = text;
        }
        std::cout << "| " << r.what << " | " << seconds(r.tally.seconds) << " | " << r.against << " "
                  << seconds(r.other.seconds) << " | " << cells << " | " << throughput << " | "
                  << mib(r.tally.peak_kib) << " | " << mib(r.other.peak_kib) << " |\n";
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

    std::vector<Row> rows;
    const auto from_file = [](const Word& w) {
        Spawn how;
        how.stdin_path = w.path;
        return how;
    };

    auto [t, d] = compare("1 GiB word, file", tally, large.answer, drain, "", from_file(large), 7);
    rows.push_back({"1 GiB word, file", "drain", t, d, large.bytes, 2.0, " (aim 1.5)"});

    Spawn piped;
    piped.feed = producer(large.path);
    std::tie(t, d) = compare("1 GiB word, pipe", tally, large.answer, drain, "", piped, 7);
    rows.push_back({"1 GiB word, pipe", "drain", t, d, large.bytes, 1.5, ""});

    std::tie(t, d) = compare("16 MiB word, file", tally, medium.answer, drain, "", from_file(medium), 31);
    rows.push_back({"16 MiB word, file", "drain", t, d, medium.bytes, 0, ""});

    Spawn short_word;
    short_word.input = "sodd\n";
    std::tie(t, d) = compare("short word, pipe", tally, "d 2\n", hello, "s 0\n", short_word, 301);
    rows.push_back({"short word, pipe", "minimal program", t, d, 0, 1.2, ""});

    print(rows);
    // Pages of the runtime come and go by a few KiB from run to run; a peak
    // that grew with the word would differ by far more than this.
    const long small = rows[2].tally.peak_kib, big = rows[0].tally.peak_kib;
    const bool flat = std::max(small, big) - std::min(small, big) <= 256;
    std::cout << "\ntally's peak resident memory: " << small << " KiB for the 16 MiB word, " << big
              << " KiB for the 1 GiB word (target: at most 8 MiB, the same for both): "
              << (std::max(small, big) <= 8 * 1024 && flat ? "met" : "not met") << "\n";
}
