// The helper that the suite runs tally with, run on a program whose
// behaviour is known (known.cpp): it must report what happened, since a
// fault of its own would hide one of tally's.

#include "child.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string known = KNOWN_PROGRAM;

struct Ending {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
};

void PrintTo(const Ending& e, std::ostream* os)
{
    *os << e.name;
}

class Reports : public testing::TestWithParam<std::tuple<Ending, bool>> {};

// What the program read comes back on its standard error, byte for byte,
// and its own output on standard output, whether it is started directly
// or through the launcher that measures its own peak.
TEST_P(Reports, StatusAndStreams)
{
    const auto& [e, own_peak] = GetParam();
    Spawn how;
    how.args = e.args;
    how.input = e.input;
    how.own_peak = own_peak;
    const Outcome got = run({known}, how);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.status, e.status);
    EXPECT_EQ(got.out, "out\n");
    EXPECT_TRUE(got.err == e.input) << got.err.size() << " bytes on standard error, not the "
                                    << e.input.size() << " written";
}

std::string all_bytes_then(std::size_t size)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    for (std::size_t i = 0; bytes.size() < size; ++i)
        bytes += static_cast<char>("sdo\r\n\0\xff"[i % 7]);
    return bytes;
}

const std::vector<Ending> endings = {
    {"ExitsZero", {"exit", "0"}, "", 0},
    {"ExitsOne", {"exit", "1"}, "", 1},
    {"Exits255", {"exit", "255"}, "", 255},
    {"KilledByTerm", {"signal", std::to_string(SIGTERM)}, "", 128 + SIGTERM},
    {"KilledByKill", {"signal", std::to_string(SIGKILL)}, "", 128 + SIGKILL},
    {"WritesEveryByteToError", {"exit", "0"}, all_bytes_then(256), 0},
    // More than a pipe holds, each way at once.
    {"WritesAMegabyteToError", {"exit", "3"}, all_bytes_then(1 << 20), 3},
};

INSTANTIATE_TEST_SUITE_P(Known, Reports, testing::Combine(testing::ValuesIn(endings), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Ending, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Launched" : "Directly");
                         });

// The peak is the program's own: runs that hold 16 and 80 MiB are apart by
// 64 MiB, within the pages that the runtime's start-up varies by, and each
// is the peak that the program read of itself before it exited, or up to
// 1 MiB more, for what its exit touched (0.3 MiB here). (Started directly,
// the smaller would count the copy of this process that its child held
// until exec, which under the sanitizers is larger.)
TEST(Run, ReportsThePeakMemory)
{
    Outcome peaks[2];
    for (int i = 0; i < 2; ++i) {
        Spawn how;
        how.own_peak = true;
        how.args = {"hold", std::to_string(16 + i * 64)};
        peaks[i] = run({known}, how);
        ASSERT_EQ(peaks[i].status, 0);
        const long own = std::atol(peaks[i].out.c_str());
        EXPECT_GE(peaks[i].peak_kib, own) << "the program's own peak, " << own << " KiB, before its exit";
        EXPECT_LE(peaks[i].peak_kib, own + 1024)
            << "the program's own peak, " << own << " KiB, before its exit";
    }
    EXPECT_GE(peaks[0].peak_kib, 16 * 1024);
    EXPECT_NEAR(peaks[1].peak_kib - peaks[0].peak_kib, 64 * 1024, 512)
        << "peaks of " << peaks[0].peak_kib << " and " << peaks[1].peak_kib << " KiB";
}

// Through the launcher, the peak is the program's own: this process holds
// 256 MiB while it runs one that holds 16, whose peak must not count the
// copy of this process that its child held until exec, as the peak of a run
// started directly does.
TEST(Run, ReportsTheProgramsOwnPeakThroughTheLauncher)
{
    std::vector<char> held(256 << 20, 1);
    Outcome got[2];
    for (const bool own_peak : {false, true}) {
        Spawn how;
        how.args = {"hold", "16"};
        how.own_peak = own_peak;
        got[own_peak] = run({known}, how);
        ASSERT_EQ(got[own_peak].status, 0);
    }
    EXPECT_GE(got[false].peak_kib, 256 * 1024) << "the direct run's peak, which counts the copy";
    EXPECT_GE(got[true].peak_kib, 16 * 1024);
    EXPECT_LE(got[true].peak_kib, 24 * 1024) << "the program's own peak";
    EXPECT_EQ(held[held.size() / 2], 1);
}

// The environment is this process's, with each of `env` added or put in
// place of the variable of its name.
TEST(Run, SetsTheEnvironment)
{
    ASSERT_EQ(setenv("CHILD_TEST_KEPT", "kept", 1), 0);
    ASSERT_EQ(setenv("CHILD_TEST_OVERRIDDEN", "inherited", 1), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CHILD_TEST_KEPT", "kept\n"},
        {"CHILD_TEST_OVERRIDDEN", "given\n"},
        {"CHILD_TEST_ADDED", "added\n"},
        {"CHILD_TEST_EMPTY", "\n"},
    };
    for (const bool own_peak : {false, true}) {
        for (const auto& [name, value] : cases) {
            Spawn how;
            how.args = {"env", name};
            how.env = {"CHILD_TEST_OVERRIDDEN=given", "CHILD_TEST_ADDED=added", "CHILD_TEST_EMPTY="};
            how.own_peak = own_peak;
            EXPECT_EQ(run({known}, how).out, value) << name << (own_peak ? " through the launcher" : "");
        }
    }
}

// A run timed from outside as well.
struct Timed {
    Outcome got;
    double seconds = 0;
};

Timed run_timed(const Spawn& how)
{
    const auto start = std::chrono::steady_clock::now();
    Timed t;
    t.got = run({known}, how);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
}

// A time-out fires once the time is up, and not before: a run that it ends
// reports at least its time-out and no more than its time from outside,
// which is within as long again (the kill and the reaping after it take
// milliseconds, however busy the machine).
void expect_timed_out_on_time(const Timed& t, double timeout)
{
    EXPECT_TRUE(t.got.timed_out);
    EXPECT_GE(t.got.seconds, timeout);
    EXPECT_LE(t.got.seconds, t.seconds) << "reported against the time from outside";
    EXPECT_LT(t.seconds, 2 * timeout) << "from outside, for a time-out of " << timeout << " s";
}

// Standard input kept open while the program runs: a program that reads
// to its end never ends, whether the input was written before it started,
// by the writer thread, or by `feed`, and has had all of it.
TEST(Run, HoldsStandardInputOpen)
{
    for (const std::size_t size : {std::size_t{3}, std::size_t{1} << 20}) {
        for (const bool fed : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + " bytes" + (fed ? " fed" : ""));
            const std::string input(size, 'i');
            Spawn how;
            how.args = {"exit", "0"};
            if (fed)
                how.feed = [&](int fd) { write_all(fd, input); };
            else
                how.input = input;
            how.hold_stdin = true;
            how.timeout = 1;
            const Timed t = run_timed(how);
            expect_timed_out_on_time(t, how.timeout);
            EXPECT_EQ(t.got.err.size(), size);
            EXPECT_EQ(t.got.out, "");
        }
    }
}

// Output that comes in two writes a pause apart is read whole, on both
// streams, directly and through the launcher.
TEST(Run, ReadsOutputWrittenInTwoWrites)
{
    for (const bool own_peak : {false, true}) {
        SCOPED_TRACE(own_peak ? "through the launcher" : "directly");
        Spawn how;
        how.args = {"twice"};
        how.own_peak = own_peak;
        const Outcome got = run({known}, how);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, "1\n2\n");
        EXPECT_EQ(got.err, "1\n2\n");
    }
}

// `feed` writes the input, and its write_all gives up once the run is over,
// here on a program that reads none of it.
TEST(Run, FeedsStandardInput)
{
    Spawn how;
    how.args = {"exit", "0"};
    how.feed = [](int fd) {
        for (int i = 0; i < 1000; ++i)
            if (!write_all(fd, std::to_string(i) + "\n"))
                return;
    };
    Outcome got = run({known}, how);
    std::string all;
    for (int i = 0; i < 1000; ++i)
        all += std::to_string(i) + "\n";
    EXPECT_TRUE(got.err == all) << got.err.size() << " bytes of " << all.size();

    bool gave_up = false;
    how.args = {"hold", "0"};
    how.feed = [&](int fd) {
        const std::string block(1 << 16, 'x');
        while (write_all(fd, block)) {
        }
        gave_up = true;
    };
    how.timeout = 10;
    got = run({known}, how);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(gave_up);
}

// Standard input from a file, standard output to one, and either closed.
TEST(Run, ReadsAndWritesFiles)
{
    char in_path[] = "/tmp/child-test-in-XXXXXX";
    char out_path[] = "/tmp/child-test-out-XXXXXX";
    const int in_fd = mkstemp(in_path);
    const int out_fd = mkstemp(out_path);
    ASSERT_GE(in_fd, 0);
    ASSERT_GE(out_fd, 0);
    ASSERT_TRUE(write_all(in_fd, "from the file"));
    ASSERT_TRUE(write_all(out_fd, "to be truncated, this"));
    close(in_fd);
    close(out_fd);
    Spawn how;
    how.args = {"exit", "0"};
    how.input = "from the pipe";
    how.stdin_path = in_path;
    how.stdout_path = out_path;
    const Outcome got = run({known}, how);
    std::ifstream written(out_path, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    unlink(in_path);
    unlink(out_path);
    EXPECT_EQ(got.err, "from the file");
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(out, "out\n");
}

TEST(Run, ClosesStandardStreams)
{
    const struct {
        bool in_closed, out_closed;
        const char* says;
    } cases[] = {{false, false, "in open out open"},
                 {true, false, "in closed out open"},
                 {false, true, "in open out closed"},
                 {true, true, "in closed out closed"}};
    for (const bool own_peak : {false, true}) {
        for (const auto& c : cases) {
            Spawn how;
            how.args = {"streams"};
            how.stdin_closed = c.in_closed;
            how.stdout_closed = c.out_closed;
            how.own_peak = own_peak;
            EXPECT_EQ(run({known}, how).err, c.says) << (own_peak ? "through the launcher" : "directly");
        }
    }
}

struct Lasting {
    const char* name;
    const char* what;
    bool times_out; // within its time-out of 1 s
    int status;
    std::size_t left; // how many of the ids it writes were left behind at its exit
};

void PrintTo(const Lasting& l, std::ostream* os)
{
    *os << l.name;
}

class LeavesNothing : public testing::TestWithParam<std::tuple<Lasting, bool>> {};

std::vector<pid_t> ids_in(const std::string& text)
{
    std::istringstream ids(text);
    std::vector<pid_t> pids;
    for (pid_t pid; ids >> pid;)
        pids.push_back(pid);
    return pids;
}

// Whatever the program started, or left running, is gone when the run is
// over: ended and reaped (a zombie still answers kill(pid, 0)), and what
// it left behind reported, whether it was started directly or through the
// launcher. A run ends at its time-out, and not before, where the program
// or what it started keeps it going, and as soon as the program has exited
// otherwise.
TEST_P(LeavesNothing, RunningWhenTheRunIsOver)
{
    const auto& [l, own_peak] = GetParam();
    Spawn how;
    how.args = {l.what};
    how.timeout = 1;
    how.own_peak = own_peak;
    const Timed t = run_timed(how);
    const Outcome& got = t.got;
    EXPECT_EQ(got.status, l.status);
    if (l.times_out) {
        expect_timed_out_on_time(t, how.timeout);
    } else {
        EXPECT_FALSE(got.timed_out);
        EXPECT_LT(got.seconds, how.timeout);
    }
    const std::vector<pid_t> pids = ids_in(got.out);
    ASSERT_FALSE(pids.empty()) << "no process ids in " << got.out;
    for (const pid_t pid : pids) {
        errno = 0;
        EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "process " << pid << " is still there";
    }
    // Those left behind are the last ids it wrote, and reported by name.
    std::vector<std::string> expected;
    for (std::size_t i = pids.size() - l.left; i < pids.size(); ++i)
        expected.push_back(std::to_string(pids[i]) + " known-orphan");
    EXPECT_EQ(got.left_behind, expected);
}

const std::vector<Lasting> lastings = {
    {"StartsOneWithItsStreamsClosed", "orphan", false, 0, 1},
    {"StartsOneThatKeepsItsStreams", "orphan-open", true, 0, 1},
    {"StartsADaemon", "daemon", false, 0, 1},
    {"NeverEnds", "forever", true, 128 + SIGKILL, 0},
    {"NeverEndsWithItsStreamsClosed", "forever-closed", true, 128 + SIGKILL, 0},
};

INSTANTIATE_TEST_SUITE_P(Known, LeavesNothing, testing::Combine(testing::ValuesIn(lastings), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Lasting, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Launched" : "Directly");
                         });

// What runs a program may keep processes of its own for later runs (Wine's
// server and services): named in `theirs`, they are neither reported nor
// ended once out of the run's process group, here where the program's
// daemon is named so.
TEST(Run, LeavesTheirsAlone)
{
    Spawn how;
    how.args = {"daemon"};
    how.theirs = {"known-orphan"};
    const Outcome got = run({known}, how);
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(got.left_behind.empty());
    const std::vector<pid_t> pids = ids_in(got.out);
    ASSERT_EQ(pids.size(), 2u) << got.out;
    EXPECT_EQ(kill(pids[1], 0), 0) << "their process has been ended";
    // Now this process's child, the subreaper's: ended and reaped here.
    kill(pids[1], SIGKILL);
    EXPECT_EQ(waitpid(pids[1], nullptr, 0), pids[1]);
}

} // namespace
