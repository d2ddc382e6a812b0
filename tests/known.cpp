// A program that does what its arguments say, for the helper's own tests:
//
//   exit N          copies its standard input to standard error, writes
//                   "out\n" to standard output and exits with status N
//   signal N        the same, then dies by signal N
//   hold MIB        touches MIB MiB of memory, writes its own peak as the
//                   kernel counts it (ru_maxrss, in KiB on Linux) and exits
//   twice           writes "1\n" to standard output and error, waits a
//                   fifth of a second, writes "2\n" to both and exits
//   orphan          writes its process id and that of a process it starts,
//                   which closes its streams and outlives it, then exits
//   orphan-open     the same, but the process it starts keeps the streams
//   daemon          the same as orphan, but the process it starts leaves
//                   the session first, as a daemon does, and writes its
//                   own id on a pipe to be written after the others
//   forever         writes its process id and never ends
//   forever-closed  the same, with its output streams closed
//   env NAME        writes the value of the environment variable NAME, or
//                   "unset", and a line end
//   streams         writes to standard error whether descriptors 0 and 1
//                   are open: "in open out closed", say
//
// The processes that orphan and daemon start are named "known-orphan", and
// so are orphan and daemon themselves.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

void say(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t k = write(fd, text.data() + done, text.size() - done);
        if (k <= 0)
            std::exit(100);
        done += static_cast<std::size_t>(k);
    }
}

void copy_input_to_error()
{
    char buf[65536];
    for (ssize_t n; (n = read(0, buf, sizeof buf)) > 0;)
        say(2, std::string(buf, static_cast<std::size_t>(n)));
    say(1, "out\n");
}

[[noreturn]] void never_end()
{
    for (;;)
        pause();
}

std::string open_or_closed(int fd)
{
    return fcntl(fd, F_GETFD) == -1 ? "closed" : "open";
}

void name_orphan()
{
#ifdef __linux__
    prctl(PR_SET_NAME, "known-orphan");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == "exit") {
        copy_input_to_error();
        return n;
    }
    if (what == "signal") {
        copy_input_to_error();
        std::signal(n, SIG_DFL); // even where this process was told to ignore it
        raise(n);
        return 101;
    }
    if (what == "hold") {
        const std::size_t size = static_cast<std::size_t>(n) << 20;
        // Written through a volatile pointer, page by page, so that every
        // page is resident and no write can be left out.
        volatile char* const held = static_cast<char*>(std::malloc(size));
        for (std::size_t i = 0; i < size; i += 4096)
            held[i] = 1;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        say(1, std::to_string(usage.ru_maxrss) + "\n");
        return 0;
    }
    if (what == "twice") {
        say(1, "1\n");
        say(2, "1\n");
        usleep(200000);
        say(1, "2\n");
        say(2, "2\n");
        return 0;
    }
    if (what == "orphan" || what == "orphan-open") {
        // Named before the fork, so that its child has the name from its
        // start, before this process exits.
        name_orphan();
        const pid_t pid = fork();
        if (pid == 0) {
            if (what == "orphan") {
                close(0);
                close(1);
                close(2);
            }
            never_end();
        }
        say(1, std::to_string(getpid()) + " " + std::to_string(pid) + "\n");
        return 0;
    }
    if (what == "daemon") {
        int ids[2];
        if (pipe(ids) != 0)
            return 103;
        name_orphan();
        const pid_t pid = fork();
        if (pid == 0) {
            // Its own session, and a child of that which outlives it: no
            // longer in the group of the program, nor a child of it.
            setsid();
            if (fork() != 0)
                _exit(0);
            say(ids[1], std::to_string(getpid()) + "\n");
            close(0);
            close(1);
            close(2);
            close(ids[1]);
            never_end();
        }
        close(ids[1]);
        char id[32];
        const ssize_t n = read(ids[0], id, sizeof id);
        // The first child, which started the daemon, is gone before this
        // process exits: only the daemon is left behind.
        if (n <= 0 || waitpid(pid, nullptr, 0) != pid)
            return 104;
        say(1, std::to_string(getpid()) + " " + std::string(id, static_cast<std::size_t>(n)));
        return 0;
    }
    if (what == "env") {
        const char* value = argc > 2 ? std::getenv(argv[2]) : nullptr;
        say(1, std::string(value ? value : "unset") + "\n");
        return 0;
    }
    if (what == "streams") {
        say(2, "in " + open_or_closed(0) + " out " + open_or_closed(1));
        return 0;
    }
    if (what == "forever" || what == "forever-closed") {
        say(1, std::to_string(getpid()) + "\n");
        if (what == "forever-closed") {
            close(1);
            close(2);
        }
        never_end();
    }
    say(2, "unknown: " + what + "\n");
    return 102;
}
