#include "child.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Keeps a descriptor of ours off 0, 1 and 2, so that setting up the child's
// standard streams never overwrites one of them (this process may itself
// have been started with any of them closed), and out of the child.
int high(int fd)
{
    if (fd < 0)
        fail("open");
    if (fd > 2) {
        if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
            fail("fcntl");
        return fd;
    }
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        fail("fcntl");
    close(fd);
    return moved;
}

struct Pipe {
    int r = -1;
    int w = -1;
};

Pipe make_pipe()
{
    int fd[2];
    if (pipe(fd) != 0)
        fail("pipe");
    return {high(fd[0]), high(fd[1])};
}

// A byte on this pipe for every SIGCHLD, so that the wait for the child's
// exit can be a poll with a time-out.
Pipe exits;

void on_child(int)
{
    const int saved = errno;
    [[maybe_unused]] const auto ignored = write(exits.w, "", 1);
    errno = saved;
}

void watch_exits()
{
    if (exits.r >= 0)
        return;
    exits = make_pipe();
    for (const int fd : {exits.r, exits.w})
        if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
            fail("fcntl");
    struct sigaction action {};
    action.sa_handler = on_child;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGCHLD, &action, nullptr) != 0)
        fail("sigaction");
}

void close_if_open(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t k = write(fd, bytes.data(), bytes.size());
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(k));
    }
    return true;
}

Outcome run(const std::vector<std::string>& command, const Spawn& how)
{
    using clock = std::chrono::steady_clock;

    // A child that stops reading must not end this process with SIGPIPE
    // while the writer is busy; the child gets the default back below.
    std::signal(SIGPIPE, SIG_IGN);
    watch_exits();

    // Everything the child needs is built before the fork: after it, the
    // child may only make async-signal-safe calls.
    std::vector<std::string> words = command;
    words.insert(words.end(), how.args.begin(), how.args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string_view var = *e;
        const auto overridden = [&](const std::string& set) {
            const auto eq = set.find('=');
            return var.substr(0, var.find('=')) == std::string_view(set).substr(0, eq);
        };
        if (std::none_of(how.env.begin(), how.env.end(), overridden))
            vars.emplace_back(var);
    }
    vars.insert(vars.end(), how.env.begin(), how.env.end());
    std::vector<char*> envp;
    for (auto& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    const bool piped_in = how.stdin_path.empty() && !how.stdin_closed;
    const bool captured_out = how.stdout_path.empty() && !how.stdout_closed;
    Pipe in, out;
    Pipe err = make_pipe();
    if (piped_in)
        in = make_pipe();
    if (captured_out)
        out = make_pipe();
    int in_file = -1, out_file = -1;
    if (!how.stdin_path.empty())
        in_file = high(open(how.stdin_path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!how.stdout_path.empty())
        out_file = high(open(how.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));

    // Input that fits in the pipe is there before the child starts, as if
    // typed ahead, so that a short run waits on no thread of ours.
    const bool ahead = piped_in && !how.feed && how.input.size() <= PIPE_BUF;
    if (ahead) {
        write_all(in.w, how.input);
        if (!how.hold_stdin)
            close_if_open(in.w);
    }

    const auto start = clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        // A group of its own, so that a time-out ends whatever it started
        // too (an emulator's helper processes, say).
        setpgid(0, 0);
        std::signal(SIGPIPE, SIG_DFL);
        const int sources[3] = {piped_in ? in.r : in_file, captured_out ? out.w : out_file, err.w};
        for (int fd = 0; fd < 3; ++fd) {
            if (sources[fd] >= 0)
                dup2(sources[fd], fd);
            else
                close(fd);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid); // as the child does, whichever of the two runs first
    close_if_open(in.r);
    close_if_open(out.w);
    close_if_open(err.w);
    close_if_open(in_file);
    close_if_open(out_file);

    std::thread writer;
    if (piped_in && !ahead)
        writer = std::thread([&] {
            if (how.feed)
                how.feed(in.w);
            else
                write_all(in.w, how.input);
            if (!how.hold_stdin)
                close_if_open(in.w);
        });

    Outcome got;
    const auto deadline =
        start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(how.timeout));
    const auto ms_left = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    };
    const auto kill_late = [&] {
        if (!got.timed_out && clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            got.timed_out = true;
        }
    };

    // Read both streams until the child and all it started have closed
    // them, or until the time is up: what holds them then, even outside the
    // child's group, is not waited for. Poll passes over a stream already
    // closed, whose descriptor is then negative.
    int* const fds[2] = {&out.r, &err.r};
    std::string* const texts[2] = {&got.out, &got.err};
    char buf[64 * 1024];
    while (out.r >= 0 || err.r >= 0) {
        pollfd ready[2] = {{out.r, POLLIN, 0}, {err.r, POLLIN, 0}};
        if (poll(ready, 2, ms_left()) < 0 && errno != EINTR)
            fail("poll");
        kill_late();
        if (got.timed_out) {
            close_if_open(out.r);
            close_if_open(err.r);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (ready[i].revents == 0)
                continue;
            const ssize_t n = read(*fds[i], buf, sizeof buf);
            if (n > 0)
                texts[i]->append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                close_if_open(*fds[i]);
        }
    }

    // The child may go on with both streams closed; wait for it, within time,
    // and once it has been killed, for as long as that takes. Each SIGCHLD
    // after the pipe was emptied leaves a byte, so no exit between the check
    // and the poll goes unseen.
    int status = 0;
    rusage usage{};
    for (;;) {
        char drained[64];
        while (read(exits.r, drained, sizeof drained) > 0) {
        }
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            fail("wait4");
        pollfd fd{exits.r, POLLIN, 0};
        if (poll(&fd, 1, got.timed_out ? -1 : ms_left()) < 0 && errno != EINTR)
            fail("poll");
        kill_late();
    }
    got.seconds = std::chrono::duration<double>(clock::now() - start).count();
#ifdef __APPLE__
    got.peak_kib = usage.ru_maxrss / 1024; // in bytes there
#else
    got.peak_kib = usage.ru_maxrss;
#endif
    got.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);

    if (writer.joinable())
        writer.join();
    close_if_open(in.w);
    return got;
}
