// Runs a program as a child process the way its callers do, with POSIX calls
// only, and under an emulator where one is given. Its standard input is
// written before it starts where the input fits in the pipe, and otherwise
// fed from a writer thread of ours, so that no size of input can deadlock
// against its output. Its standard output and error are captured, and its
// exit status, wall time and peak memory reported.
//
// A run leaves nothing behind: when it ends, however it ends, the child's
// process group is killed, whatever the child started and left running is
// killed and reaped too, and the writer is stopped and joined; a test
// process ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT kills the group of the
// run under way before it dies. On Linux it also reports what the child left
// running when it exited. This process makes itself a child subreaper
// (PR_SET_CHILD_SUBREAPER): whatever a child starts and leaves behind passes
// to this process when its parent exits, not to init, even where it has left
// the child's process group or session (a daemon's double fork and setsid),
// which a check of the group alone would miss. So what a run left behind is
// every process below this one, as /proc/PID/task/TID/children lists them,
// but the run's own child (and the lasting processes of what runs it, as
// `theirs` names them); and each can be killed and reaped with no race on
// its id, since a child's id stays its own until it is reaped here.
//
// The peak memory, where `own_peak` asks for it, is the program's own from
// its exec on: a process made by fork holds a copy of the test process's
// memory until it execs, and the kernel keeps that copy's peak in the
// process's (vfork and posix_spawn hand on the test process's own peak
// instead). So the program is started by a small launcher linked statically
// (launch.cpp), as a child of the child: its copy is of the launcher's few
// pages, and the launcher reports the program's exit and ru_maxrss. It
// costs an exec more in each run, which is why it is asked for (the
// benchmark times runs); neither a baseline (the copy's size changes with
// what the test process holds) nor the peak read after exec (/proc has none
// once the program has exited) gives the program's peak alone.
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

    // The program's own peak memory, through the launcher (see above);
    // otherwise the peak is an upper bound on it.
    bool own_peak = false;

    // The names, as /proc/PID/comm gives them, of the processes that what
    // runs the program (Wine) starts and keeps for later runs: neither they
    // nor what they start are reported as left behind, nor ended once they
    // have left the child's process group.
    std::vector<std::string> theirs;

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
    // Peak resident memory in KiB: the program's own where `own_peak` asks
    // for it (0 where the run was killed before the launcher could report).
    // Otherwise the child's: until exec it holds a copy of this process's
    // anonymous memory, which counts too, an upper bound on the program's
    // own peak.
    long peak_kib = 0;
    // "PID NAME" of each process that the child started and that was still
    // running when it exited (or, where it was killed at the time-out, that
    // had left its process group): all of them ended since.
    std::vector<std::string> left_behind;
};

// `command` is the program's path, after the path and arguments of an
// emulator to run it under, if any; `how.args` follow it.
Outcome run(const std::vector<std::string>& command, const Spawn& how);

// Writes all of `bytes` to `fd`; false once the reader has gone or, on the
// pipe that a run feeds, once that run is over.
bool write_all(int fd, std::string_view bytes);
