// Starts a program for the helper (child.cpp) and reports its exit and its
// own peak memory:
//
//   launch FD PROGRAM ARGS...
//
// runs PROGRAM with ARGS as a child of this process, on this process's
// standard streams, which it then closes in itself, and once PROGRAM has
// ended writes "STATUS PEAK\n" to descriptor FD: its wait status, and its
// ru_maxrss, in KiB on Linux. A process started by fork holds a copy of its
// parent's memory until it execs, and that copy counts in its peak: this
// launcher is small and linked statically where it can be, so the copy that
// PROGRAM starts from is of a few pages, not of the test process. Where
// PROGRAM cannot be started, its status is 127.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 126;
    const int report = std::atoi(argv[1]);
    if (fcntl(report, F_SETFD, FD_CLOEXEC) != 0)
        return 126;
    const pid_t pid = fork();
    if (pid < 0)
        return 126;
    if (pid == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    // The streams are the program's alone: the helper sees them close when
    // the program and what it started have closed them.
    close(0);
    close(1);
    close(2);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return 126;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%d %ld\n", status, usage.ru_maxrss);
    return n > 0 && write(report, line, static_cast<std::size_t>(n)) == n ? 0 : 126;
}
