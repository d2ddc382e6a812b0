// A program that does what its arguments say, for the helper's own tests:
//
//   exit N          copies its standard input to standard error, writes
//                   "out\n" to standard output and exits with status N
//   signal N        the same, then dies by signal N
//   hold MIB        touches MIB MiB of memory, then exits
//   orphan          writes its process id and that of a process it starts,
//                   which closes its streams and outlives it, then exits
//   orphan-open     the same, but the process it starts keeps the streams
//   forever         writes its process id and never ends
//   forever-closed  the same, with its output streams closed
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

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
        return 0;
    }
    if (what == "orphan" || what == "orphan-open") {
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
