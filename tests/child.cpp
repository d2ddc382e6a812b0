#include "child.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

extern char** environ;

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// A descriptor of ours, closed when its owner goes, whichever way run() is
// left.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// Keeps a descriptor of ours off 0, 1 and 2, so that setting up the child's
// standard streams never overwrites one of them (this process may itself
// have been started with any of them closed), and out of the child.
Fd high(Fd fd)
{
    if (fd.get() > 2) {
        if (fcntl(fd.get(), F_SETFD, FD_CLOEXEC) != 0)
            fail("fcntl");
        return fd;
    }
    Fd moved(fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
    if (moved.get() < 0)
        fail("fcntl");
    return moved;
}

Fd open_high(const std::string& path, int flags)
{
    Fd fd(open(path.c_str(), flags | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        fail("open");
    return high(std::move(fd));
}

struct Pipe {
    Fd r;
    Fd w;
};

Pipe make_pipe()
{
    int fd[2];
    if (pipe(fd) != 0)
        fail("pipe");
    Fd r(fd[0]), w(fd[1]);
    return {high(std::move(r)), high(std::move(w))};
}

void set_nonblocking(int fd)
{
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
        fail("fcntl");
}

// Set up by the first run and kept for the life of the process, signal
// handlers included, so never closed.
//
// A byte on `exits` for every SIGCHLD, so that the wait for the child's exit
// can be a poll with a time-out; a byte on `stop` once a run is over, so
// that a writer waiting on a full pipe gives up.
int exits_r = -1, exits_w = -1;
int stop_r = -1, stop_w = -1;
std::atomic<bool> stopping{false};

// The process group of the run under way, for a signal that ends this
// process: the child is in a group of its own, which neither a Ctrl-C at
// the terminal nor the end of this process would reach.
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");
std::atomic<pid_t> running{0};
constexpr int endings[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_child(int)
{
    const int saved = errno;
    [[maybe_unused]] const auto ignored = write(exits_w, "", 1);
    errno = saved;
}

void on_ending(int signo)
{
    const pid_t group = running.load();
    if (group > 0)
        kill(-group, SIGKILL);
    std::signal(signo, SIG_DFL);
    raise(signo);
}

void lasting_pipe(int& r, int& w)
{
    Pipe p = make_pipe();
    set_nonblocking(p.r.get());
    set_nonblocking(p.w.get());
    r = p.r.release();
    w = p.w.release();
}

void set_up_once()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A child that stops reading must not end this process with SIGPIPE
        // while the writer is busy; the child gets the default back.
        std::signal(SIGPIPE, SIG_IGN);
        lasting_pipe(exits_r, exits_w);
        lasting_pipe(stop_r, stop_w);
        struct sigaction action {};
        action.sa_handler = on_child;
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGCHLD, &action, nullptr) != 0)
            fail("sigaction");
        // Signals that this process was told to ignore, or handles itself,
        // are left as they are.
        for (const int signo : endings) {
            struct sigaction now {};
            if (sigaction(signo, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
                struct sigaction ending {};
                ending.sa_handler = on_ending;
                sigemptyset(&ending.sa_mask);
                sigaction(signo, &ending, nullptr);
            }
        }
#ifdef PR_SET_CHILD_SUBREAPER
        // What a child leaves behind when it exits stays a child of ours
        // instead of passing to init: killed with its group at the end of
        // the run, reaped here, and within reach of a ctest that ends this
        // process and all its children on a time-out.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    });
}

// The thread that feeds the child's standard input, stopped and joined when
// the run is over, however it is over.
class Writer {
  public:
    template <class Work> void start(Work work) { thread_ = std::thread(std::move(work)); }
    void stop() noexcept
    {
        if (!thread_.joinable())
            return;
        stopping = true;
        [[maybe_unused]] const auto ignored = write(stop_w, "", 1);
        thread_.join();
        char drained[64];
        while (read(stop_r, drained, sizeof drained) > 0) {
        }
        stopping = false;
    }
    ~Writer() { stop(); }

  private:
    std::thread thread_;
};

// The child's process group, killed when the run is over, however it is
// over: the leader, whose id is the group's, is reaped only after that, so
// that the id cannot pass to another process in between. Then whatever of
// the group had become a child of ours is reaped too.
class Group {
  public:
    explicit Group(pid_t pid) : pid_(pid) {}
    void end(int& status, rusage& usage) noexcept
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGKILL);
        running = 0;
        while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        for (;;) {
            const pid_t left = waitpid(-pid_, nullptr, 0);
            if (left < 0 && errno != EINTR)
                break;
        }
        pid_ = -1;
    }
    ~Group()
    {
        int status = 0;
        rusage usage{};
        end(status, usage);
    }

  private:
    pid_t pid_;
};

} // namespace

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        if (stopping)
            return false;
        const ssize_t k = write(fd, bytes.data(), bytes.size());
        if (k >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(k));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The pipe that a run feeds is full: wait for room, or for the run to
        // end.
        pollfd ready[2] = {{fd, POLLOUT, 0}, {stop_r, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

Outcome run(const std::vector<std::string>& command, const Spawn& how)
{
    using clock = std::chrono::steady_clock;
    set_up_once();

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
    Fd in_file, out_file;
    if (!how.stdin_path.empty())
        in_file = open_high(how.stdin_path, O_RDONLY | O_NOCTTY);
    if (!how.stdout_path.empty())
        out_file = open_high(how.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);

    // Input that fits in the pipe is there before the child starts, as if
    // typed ahead, so that a short run waits on no thread of ours. Other
    // input is written without blocking, so that the writer can be stopped.
    const bool ahead = piped_in && !how.feed && how.input.size() <= PIPE_BUF;
    if (ahead) {
        write_all(in.w.get(), how.input);
        if (!how.hold_stdin)
            in.w.reset();
    } else if (piped_in) {
        set_nonblocking(in.w.get());
    }

    // The signals that end this process wait until the child's group is
    // known to their handler.
    sigset_t blocked, unblocked;
    sigemptyset(&blocked);
    for (const int signo : endings)
        sigaddset(&blocked, signo);
    pthread_sigmask(SIG_BLOCK, &blocked, &unblocked);
    const auto start = clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // A group of its own, so that the end of the run ends whatever it
        // started too (an emulator's helper processes, say).
        setpgid(0, 0);
        std::signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        const int sources[3] = {piped_in ? in.r.get() : in_file.get(),
                                captured_out ? out.w.get() : out_file.get(), err.w.get()};
        for (int fd = 0; fd < 3; ++fd) {
            if (sources[fd] >= 0)
                dup2(sources[fd], fd);
            else
                close(fd);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid); // as the child does, whichever of the two runs first
        running = pid;
    }
    const int forked = errno;
    pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
    if (pid < 0) {
        errno = forked;
        fail("fork");
    }
    // Declared in this order so that, on the way out, the group is killed
    // before the writer is stopped.
    Writer writer;
    Group group(pid);
    in.r.reset();
    out.w.reset();
    err.w.reset();
    in_file.reset();
    out_file.reset();

    if (piped_in && !ahead)
        writer.start([&] {
            if (how.feed)
                how.feed(in.w.get());
            else
                write_all(in.w.get(), how.input);
            if (!how.hold_stdin)
                in.w.reset();
        });

    Outcome got;
    const auto deadline =
        start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(how.timeout));
    const auto ms_left = [&] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
        return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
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
    Fd* const fds[2] = {&out.r, &err.r};
    std::string* const texts[2] = {&got.out, &got.err};
    char buf[64 * 1024];
    while (out.r.get() >= 0 || err.r.get() >= 0) {
        pollfd ready[2] = {{out.r.get(), POLLIN, 0}, {err.r.get(), POLLIN, 0}};
        if (poll(ready, 2, ms_left()) < 0 && errno != EINTR)
            fail("poll");
        kill_late();
        if (got.timed_out)
            break;
        for (int i = 0; i < 2; ++i) {
            if (ready[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i]->get(), buf, sizeof buf);
            if (n > 0)
                texts[i]->append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                fds[i]->reset();
        }
    }
    out.r.reset();
    err.r.reset();

    // The child may go on with both streams closed; wait for its exit, within
    // time, and once it has been killed for as long as that takes. Each
    // SIGCHLD after the pipe was emptied leaves a byte, so no exit between
    // the check and the poll goes unseen. The child is left unreaped here.
    for (;;) {
        char drained[64];
        while (read(exits_r, drained, sizeof drained) > 0) {
        }
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            fail("waitid");
        }
        if (info.si_pid == pid)
            break;
        pollfd fd{exits_r, POLLIN, 0};
        if (poll(&fd, 1, got.timed_out ? -1 : ms_left()) < 0 && errno != EINTR)
            fail("poll");
        kill_late();
    }
    got.seconds = std::chrono::duration<double>(clock::now() - start).count();

    int status = 0;
    rusage usage{};
    group.end(status, usage);
    writer.stop();
#ifdef __APPLE__
    got.peak_kib = usage.ru_maxrss / 1024; // in bytes there
#else
    got.peak_kib = usage.ru_maxrss;
#endif
    got.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return got;
}
