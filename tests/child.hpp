// Runs a program as a child process the way its callers do, with POSIX calls
// only, and under an emulator where one is given. Its standard input is
// written before it starts where the input fits in the pipe, and otherwise
// fed from a writer thread of ours, so that no size of input can deadlock
// against its output. Its standard output and error are captured, and its
// exit status, wall time and peak memory reported.
//
// A run leaves nothing behind: when it ends, however it ends, the child's
// process group is killed and the writer stopped and joined, and a test
// process ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT kills the group of the
// run under way before it dies.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Spawn {
    std::vector<std::string> args; // after the program's name
    std::vector<std::string> env;  // NAME=value, over this process's environment

    // Standard input is a pipe, written by `feed` or else filled with `input`,
    // and closed once written unless `hold_stdin` keeps it open until the
    // child has exited. `feed` writes with write_all, which gives up once the
    // run is over. `stdin_path` names a file to read instead, and
    // `stdin_closed` leaves descriptor 0 closed.
    std::string input;
    std::function<void(int fd)> feed;
    bool hold_stdin = false;
    std::string stdin_path;
    bool stdin_closed = false;

    // Standard output is captured unless it goes to `stdout_path` (created
    // or truncated) or `stdout_closed` leaves descriptor 1 closed.
    std::string stdout_path;
    bool stdout_closed = false;

    // Seconds from the start until the child and its process group are
    // killed, whether the child is still running or has left its output
    // streams open behind it.
    double timeout = 60;
};

struct Outcome {
    std::string out;
    std::string err;
    int status = -1; // exit status, or 128 + the signal that ended the child
    bool timed_out = false;
    double seconds = 0; // wall time from start to exit
    // Peak resident memory in KiB. Until exec the child holds a copy of this
    // process's anonymous memory, which counts too: an upper bound on the
    // program's own peak, and a close one while this process stays small.
    long peak_kib = 0;
};

// `command` is the program's path, after the path and arguments of an
// emulator to run it under, if any; `how.args` follow it.
Outcome run(const std::vector<std::string>& command, const Spawn& how);

// Writes all of `bytes` to `fd`; false once the reader has gone or, on the
// pipe that a run feeds, once that run is over.
bool write_all(int fd, std::string_view bytes);
