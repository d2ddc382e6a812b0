// The helper that the suite runs tally with, run on a program whose
// behaviour is known (known.cpp): it must report what happened, since a
// fault of its own would hide one of tally's.

#include "child.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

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

class Reports : public testing::TestWithParam<Ending> {};

// What the program read comes back on its standard error, byte for byte,
// and its own output on standard output.
TEST_P(Reports, StatusAndStreams)
{
    const Ending& e = GetParam();
    Spawn how;
    how.args = e.args;
    how.input = e.input;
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

INSTANTIATE_TEST_SUITE_P(Known, Reports, testing::ValuesIn(endings),
                         [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

// The peak is the program's own where it holds more than this process did
// when it started it: runs that hold 16 and 80 MiB are apart by 64 MiB,
// within the pages that the runtime's start-up varies by.
TEST(Run, ReportsThePeakMemory)
{
    Outcome peaks[2];
    for (int i = 0; i < 2; ++i) {
        Spawn how;
        how.args = {"hold", std::to_string(16 + i * 64)};
        peaks[i] = run({known}, how);
        ASSERT_EQ(peaks[i].status, 0);
    }
    EXPECT_GE(peaks[0].peak_kib, 16 * 1024);
    EXPECT_NEAR(peaks[1].peak_kib - peaks[0].peak_kib, 64 * 1024, 512)
        << "peaks of " << peaks[0].peak_kib << " and " << peaks[1].peak_kib << " KiB";
}

struct Lasting {
    const char* name;
    const char* what;
    bool times_out; // within its time-out of 1 s
    int status;
};

void PrintTo(const Lasting& l, std::ostream* os)
{
    *os << l.name;
}

class LeavesNothing : public testing::TestWithParam<Lasting> {};

// Whatever the program started, or left running, is gone when the run is
// over: ended and reaped (a zombie still answers kill(pid, 0)). A run ends
// at its time-out, and not before, where the program or what it started
// keeps it going, and as soon as the program has exited otherwise.
TEST_P(LeavesNothing, RunningWhenTheRunIsOver)
{
    const Lasting& l = GetParam();
    Spawn how;
    how.args = {l.what};
    how.timeout = 1;
    const Outcome got = run({known}, how);
    EXPECT_EQ(got.timed_out, l.times_out);
    EXPECT_EQ(got.status, l.status);
    if (l.times_out) {
        EXPECT_GE(got.seconds, how.timeout);
        EXPECT_LT(got.seconds, how.timeout + 10);
    } else {
        EXPECT_LT(got.seconds, how.timeout);
    }
    std::istringstream ids(got.out);
    std::vector<pid_t> pids;
    for (pid_t pid; ids >> pid;)
        pids.push_back(pid);
    ASSERT_FALSE(pids.empty()) << "no process ids in " << got.out;
    for (const pid_t pid : pids) {
        errno = 0;
        EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "process " << pid << " is still there";
    }
}

const std::vector<Lasting> lastings = {
    {"StartsOneWithItsStreamsClosed", "orphan", false, 0},
    {"StartsOneThatKeepsItsStreams", "orphan-open", true, 0},
    {"NeverEnds", "forever", true, 128 + SIGKILL},
    {"NeverEndsWithItsStreamsClosed", "forever-closed", true, 128 + SIGKILL},
};

INSTANTIATE_TEST_SUITE_P(Known, LeavesNothing, testing::ValuesIn(lastings),
                         [](const testing::TestParamInfo<Lasting>& info) { return info.param.name; });

} // namespace
