#include "child.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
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

#ifndef CHILD_LAUNCHER
#error "CHILD_LAUNCHER: the path of the launcher (launch.cpp) that the build makes"
#endif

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

// What /proc says of a process: its state (R, S, D, Z, ...), its process
// group and its name. False where it has gone, or the system has no /proc.
struct Process {
    char state = '?';
    pid_t group = 0;
    std::string name;
};

bool look(pid_t pid, Process& p)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    // The name is in parentheses, and may hold any byte, parentheses too.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    p.name = stat.substr(open + 1, close - open - 1);
    long parent = 0, group = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &p.state, &parent, &group) != 3)
        return false;
    p.group = static_cast<pid_t>(group);
    return true;
}

// The children of every thread of process `pid`, as Linux lists them; none
// where it has gone.
std::vector<pid_t> children_of(pid_t pid)
{
    std::vector<pid_t> kids;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* const dir = opendir(tasks.c_str());
    if (!dir)
        return kids;
    while (const dirent* task = readdir(dir)) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + task->d_name + "/children");
        for (pid_t kid; in >> kid;)
            kids.push_back(kid);
    }
    closedir(dir);
    return kids;
}

bool is_theirs(const Process& p, const std::vector<std::string>& theirs)
{
    return std::find(theirs.begin(), theirs.end(), p.name) != theirs.end();
}

// The processes below this one, but for `child` and those of `theirs` with
// what they started, that are still running: when `child` has exited, what
// it left behind. Where the child's group has been killed, only those
// outside it count, since those inside may not have died yet.
std::vector<std::string> left_behind(pid_t child, bool group_killed, const std::vector<std::string>& theirs)
{
    std::vector<std::string> left;
    std::vector<pid_t> below = children_of(getpid());
    while (!below.empty()) {
        const pid_t pid = below.back();
        below.pop_back();
        Process p;
        if (pid == child || !look(pid, p) || is_theirs(p, theirs) || p.state == 'Z' || p.state == 'X')
            continue;
        if (!group_killed || p.group != child)
            left.push_back(std::to_string(pid) + " " + p.name);
        const std::vector<pid_t> more = children_of(pid);
        below.insert(below.end(), more.begin(), more.end());
    }
    return left;
}

// Kills and reaps every child of this process but `child` and those of
// `theirs` still running, round after round: each one killed hands its own
// children to this process, the subreaper.
void end_the_rest(pid_t child, const std::vector<std::string>& theirs) noexcept
{
    for (bool ended = true; ended;) {
        ended = false;
        for (const pid_t kid : children_of(getpid())) {
            Process p;
            if (kid == child || !look(kid, p) || (p.state != 'Z' && is_theirs(p, theirs)))
                continue;
            kill(kid, SIGKILL);
            while (waitpid(kid, nullptr, 0) < 0 && errno == EINTR) {
            }
            ended = true;
        }
    }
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
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
            fail("prctl(PR_SET_CHILD_SUBREAPER)");
        // Without the lists of children, nothing left behind would be seen.
        if (!std::ifstream("/proc/self/task/" + std::to_string(getpid()) + "/children"))
            throw std::runtime_error("this kernel lists no children in /proc/PID/task/TID/children "
                                     "(CONFIG_PROC_CHILDREN): what a run leaves behind cannot be seen");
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
// over, and then whatever else the child left to this process: the leader,
// whose id is the group's, is reaped only after that, so that the id cannot
// pass to another process in between. Then whatever of the group had become
// a child of ours is reaped too, where no /proc lists the children.
class Group {
  public:
    Group(pid_t pid, const std::vector<std::string>& theirs) : pid_(pid), theirs_(theirs) {}
    void end(int& status, rusage& usage) noexcept
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGKILL);
        running = 0;
        end_the_rest(pid_, theirs_);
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
    const std::vector<std::string>& theirs_;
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
    // Through the launcher, the program's exit and peak come on `report`,
    // whose descriptor the launcher is told.
    Pipe report;
    std::vector<std::string> words;
    if (how.own_peak) {
        report = make_pipe();
        words = {CHILD_LAUNCHER, std::to_string(report.w.get())};
    }
    words.insert(words.end(), command.begin(), command.end());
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
        if (report.w.get() >= 0)
            fcntl(report.w.get(), F_SETFD, 0);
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
    Group group(pid, how.theirs);
    in.r.reset();
    report.w.reset();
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
    // Rounded up, so that a run killed at its deadline has had all its time.
    auto deadline = start + std::chrono::ceil<clock::duration>(std::chrono::duration<double>(how.timeout));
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

    // Whether the child has exited, left unreaped. What it left running is
    // looked at once, as soon as it has: whatever runs after that is what
    // it left behind. The look is no part of the run's time, neither of the
    // time reported nor of the time that the deadline counts: the deadline
    // moves on by as long as it took, so that a run killed at its deadline
    // reports all of its time-out.
    bool exited = false;
    clock::duration looking{};
    const auto see_exit = [&] {
        char drained[64];
        while (read(exits_r, drained, sizeof drained) > 0) {
        }
        for (;;) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
                exited = info.si_pid == pid;
                break;
            }
            if (errno != EINTR)
                fail("waitid");
        }
        if (exited) {
            const auto before = clock::now();
            got.left_behind = left_behind(pid, got.timed_out, how.theirs);
            looking = clock::now() - before;
            deadline += looking;
        }
    };

    // Read both streams until the child and all it started have closed
    // them, or until the time is up: what holds them then, even outside the
    // child's group, is not waited for. Poll passes over a stream already
    // closed, whose descriptor is then negative, and over the child's exit
    // once seen.
    Fd* const fds[2] = {&out.r, &err.r};
    std::string* const texts[2] = {&got.out, &got.err};
    char buf[64 * 1024];
    while (out.r.get() >= 0 || err.r.get() >= 0) {
        pollfd ready[3] = {
            {out.r.get(), POLLIN, 0}, {err.r.get(), POLLIN, 0}, {exited ? -1 : exits_r, POLLIN, 0}};
        if (poll(ready, 3, ms_left()) < 0 && errno != EINTR)
            fail("poll");
        kill_late();
        if (got.timed_out)
            break;
        if (ready[2].revents != 0)
            see_exit();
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
    while (!exited) {
        see_exit();
        if (exited)
            break;
        pollfd fd{exits_r, POLLIN, 0};
        if (poll(&fd, 1, got.timed_out ? -1 : ms_left()) < 0 && errno != EINTR)
            fail("poll");
        kill_late();
    }
    got.seconds = std::chrono::duration<double>(clock::now() - start - looking).count();

    int status = 0;
    rusage usage{};
    group.end(status, usage);
    writer.stop();
    if (how.own_peak) {
        // The launcher has exited: its report, if it made one, is all there.
        std::string line;
        for (ssize_t n; (n = read(report.r.get(), buf, sizeof buf)) != 0;) {
            if (n > 0)
                line.append(buf, static_cast<std::size_t>(n));
            else if (errno != EINTR)
                fail("read");
        }
        int program_status = 0;
        long peak = 0;
        if (std::sscanf(line.c_str(), "%d %ld", &program_status, &peak) == 2) {
            status = program_status;
            usage.ru_maxrss = peak;
        } else {
            usage.ru_maxrss = 0;
        }
    }
#ifdef __APPLE__
    got.peak_kib = usage.ru_maxrss / 1024; // in bytes there
#else
    got.peak_kib = usage.ru_maxrss;
#endif
    got.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return got;
}
