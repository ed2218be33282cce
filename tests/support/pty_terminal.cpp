#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace sortdemo::pty {
namespace {

using Clock = std::chrono::steady_clock;

// How long the output must stay quiet after the program ended before its
// output counts as complete: the kernel moves pty output to the master
// through a work queue, so the last bytes can arrive a little after the exit.
constexpr Millis QuietAfterExit{100};
// Without a pidfd the end of the program is noticed by polling this often.
constexpr Millis ExitPollSlice{20};
// How often a slow link (SetReadRate) takes its next bytes.
constexpr Millis SlowLinkSlice{10};

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

int MillisLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

// What the job shell tells the parent: the job's pid, then each change of
// its state.  One record per send() on a stream socket, read back whole.
struct JobReport {
    char kind;  // 'p' pid, 's' wait status, 'c' continued in the foreground
    int value;
};

// Everything the child needs, prepared before the fork so that the child
// only makes async-signal-safe calls.
struct ChildSetup {
    const char* path;
    char** argv;
    char** envp;
    int slave;
    int stdinFd;   // the slave or /dev/null
    int stderrFd;  // the slave, the pipe, or -1 for none
    int execSync;  // closed on exec: the parent's sign that the program runs
    const std::vector<int>* ignored;
};

[[noreturn]] void ExecProgram(const ChildSetup& s) {
    dup2(s.stdinFd, 0);
    dup2(s.slave, 1);
    if (s.stderrFd >= 0)
        dup2(s.stderrFd, 2);
    else
        close(2);
    for (int fd = 0; fd <= 2; ++fd) fcntl(fd, F_SETFD, 0);
    // A fresh start for signals: the test runner may have ignored or
    // blocked some, and that would be inherited across exec.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    for (int sig : *s.ignored) signal(sig, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(s.path, s.argv, s.envp);
    const char msg[] = "pty_terminal: cannot execute ";
    (void)!write(2, msg, sizeof msg - 1);
    (void)!write(2, s.path, std::strlen(s.path));
    (void)!write(2, "\n", 1);
    _exit(127);
}

void BecomeSessionLeader(int slave) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
}

volatile sig_atomic_t jobGroup = 0;

// The job shell passes a hang-up on to its job, as a login shell does.
void ForwardHangUp(int) {
    if (jobGroup > 0) {
        kill(-jobGroup, SIGHUP);
        kill(-jobGroup, SIGCONT);
    }
}

void Report(int channel, char kind, int value) {
    const JobReport r{kind, value};
    (void)!send(channel, &r, sizeof r, MSG_NOSIGNAL);
}

// The process that leads the session in job-control mode: it starts the
// program in its own process group in the foreground, reports each change
// of the program's state, takes the terminal back while the program is
// stopped and hands it over again on the parent's word.
[[noreturn]] void RunJobShell(const ChildSetup& s, int channel) {
    BecomeSessionLeader(s.slave);
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT}) sigaction(sig, &ign, nullptr);
    struct sigaction hup {};
    hup.sa_handler = ForwardHangUp;
    sigaction(SIGHUP, &hup, nullptr);

    const pid_t job = fork();
    if (job < 0) _exit(126);
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(s.slave, getpid());
        ExecProgram(s);
    }
    // Both sides set the group and the foreground, so neither order of
    // running after the fork leaves the program in the background.
    setpgid(job, job);
    tcsetpgrp(s.slave, job);
    jobGroup = job;
    close(s.execSync);
    if (s.stderrFd != s.slave) close(s.stderrFd);
    if (s.stdinFd != s.slave) close(s.stdinFd);
    Report(channel, 'p', job);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            _exit(1);
        }
        Report(channel, 's', status);
        if (!WIFSTOPPED(status)) _exit(0);
        tcsetpgrp(s.slave, getpgrp());
        char command = 0;
        ssize_t n;
        do n = recv(channel, &command, 1, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            kill(-job, SIGKILL);
            continue;
        }
        tcsetpgrp(s.slave, job);
        kill(-job, SIGCONT);
        Report(channel, 'c', 0);
    }
}

}  // namespace

std::string DescribeWaitStatus(std::optional<int> status) {
    if (!status) return "still running";
    auto name = [](int sig) {
        const char* abbrev = sigabbrev_np(sig);
        return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
    };
    if (WIFEXITED(*status)) return "exited with " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "killed by " + name(WTERMSIG(*status));
    if (WIFSTOPPED(*status)) return "stopped by " + name(WSTOPSIG(*status));
    return "status " + std::to_string(*status);
}

PtyTerminal::PtyTerminal(int cols, int rows, const Emulation& emulation)
    : screen_(
          cols, rows, [this](const char* bytes, std::size_t len) { Answer(bytes, len); }, emulation),
      followsSizeRequests_(emulation.followsSizeRequests) {
    const PtyPair pty = OpenPty(cols, rows);
    master_ = pty.master;
    slave_ = pty.slave;
}

PtyTerminal::~PtyTerminal() {
    if (leader_ > 0 && !Finished()) {
        if (pid_ > 0) kill(-pid_, SIGKILL);
        kill(-leader_, SIGKILL);
    }
    if (leader_ > 0) {
        // Reaped already unless it is still running; a killed process is
        // gone promptly.
        while (waitpid(leader_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : {master_, slave_, stderrPipe_, pidFd_, jobChannel_})
        if (fd >= 0) close(fd);
}

void PtyTerminal::Start(const std::string& program, const LaunchOptions& options) {
    if (leader_ > 0) throw std::logic_error("PtyTerminal::Start: already started");
    jobControl_ = options.jobControl;
    keepRawLog_ = options.keepRawLog;

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& [name, value] : options.env) {
        const std::string prefix = name + "=";
        std::erase_if(envStrings, [&prefix](const std::string& s) { return s.starts_with(prefix); });
        if (value) envStrings.push_back(prefix + *value);
    }
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> p;
        for (auto& s : strings) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);

    // Start() returns once the program runs: until the exec, the child
    // still has the test's signal dispositions, and a key typed then
    // could be lost.
    int execSync[2];
    if (pipe2(execSync, O_CLOEXEC) < 0) Fail("pipe2");
    ChildSetup setup{program.c_str(), argv.data(), envp.data(), slave_, slave_, slave_, execSync[1],
                     &options.ignoredSignals};
    if (options.stdinFromDevNull) {
        setup.stdinFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (setup.stdinFd < 0) Fail("open /dev/null");
    }
    int errPipe[2] = {-1, -1};
    if (options.stderrToPipe) {
        if (pipe2(errPipe, O_CLOEXEC) < 0) Fail("pipe2");
        setup.stderrFd = errPipe[1];
        stderrPipe_ = errPipe[0];
        fcntl(stderrPipe_, F_SETFL, O_NONBLOCK);
    }
    if (options.stderrClosed) setup.stderrFd = -1;
    int channel[2] = {-1, -1};
    if (jobControl_ && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) < 0) Fail("socketpair");

    const pid_t child = fork();
    if (child < 0) Fail("fork");
    if (child == 0) {
        close(master_);
        close(execSync[0]);
        if (stderrPipe_ >= 0) close(stderrPipe_);
        if (jobControl_) {
            close(channel[0]);
            RunJobShell(setup, channel[1]);
        }
        BecomeSessionLeader(slave_);
        ExecProgram(setup);
    }
    leader_ = child;
    if (setup.stdinFd != slave_) close(setup.stdinFd);
    if (errPipe[1] >= 0) close(errPipe[1]);
    close(execSync[1]);
    const auto deadline = Clock::now() + Millis(5000);
    for (;;) {
        pollfd p{execSync[0], POLLIN, 0};
        char byte;
        if (poll(&p, 1, MillisLeft(deadline)) <= 0 || read(execSync[0], &byte, 1) <= 0) break;
    }
    close(execSync[0]);

    if (!jobControl_) {
        pid_ = child;
#ifdef SYS_pidfd_open
        // Linux's descriptor of the child, readable once it ends; without
        // one (another system, or a kernel before 5.3) its end is asked for
        // every ExitPollSlice.
        pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#endif
        return;
    }
    close(channel[1]);
    jobChannel_ = channel[0];
    // The shell reports the job's pid first.
    while (pid_ < 0) {
        pollfd p{jobChannel_, POLLIN, 0};
        if (poll(&p, 1, MillisLeft(deadline)) <= 0) throw std::runtime_error("PtyTerminal: job shell did not start");
        ReadJobReports();
        if (Finished()) throw std::runtime_error("PtyTerminal: job shell ended before starting the program");
    }
}

void PtyTerminal::Feed(const char* bytes, std::size_t len) {
    bytesReceived_ += len;
    if (keepRawLog_) rawLog_.append(bytes, len);
    if (!followsSizeRequests_) return screen_.Feed(bytes, len);
    // Shown up to the end of each size request, the window resized there.
    std::string rest = sizeRequestPart_ + std::string(bytes, len);
    sizeRequestPart_.clear();
    static const std::regex request("\x1b\\[8;(\\d+);(\\d+)t");
    static const std::regex begun("\x1b(\\[(8(;\\d*(;\\d*)?)?)?)?$");
    std::smatch m;
    while (std::regex_search(rest, m, request)) {
        const std::size_t end = static_cast<std::size_t>(m.position(0) + m.length(0));
        screen_.Feed(rest.data(), end);
        Resize(std::stoi(m[2]), std::stoi(m[1]));
        rest.erase(0, end);
    }
    if (std::regex_search(rest, m, begun)) {
        sizeRequestPart_ = m[0];
        rest.erase(static_cast<std::size_t>(m.position(0)));
    }
    screen_.Feed(rest.data(), rest.size());
}

// The terminal's answers to the program's queries.
void PtyTerminal::Answer(const char* bytes, std::size_t len) {
    if (answerLate_.count() == 0 && answerSplit_.count() == 0 && answers_.empty()) {
        if (master_ >= 0) (void)!write(master_, bytes, len);
        return;
    }
    if (len == 0) return;
    const Clock::time_point first =
        std::max(Clock::now() + answerLate_, answers_.empty() ? Clock::time_point{} : answers_.back().due);
    answers_.push_back({first, std::string(bytes, 1)});
    if (len > 1) answers_.push_back({first + answerSplit_, std::string(bytes + 1, len - 1), true});
}

Millis PtyTerminal::SendDueAnswers(Millis most) {
    while (!answers_.empty() && answers_.front().due <= Clock::now()) {
        if (master_ >= 0) (void)!write(master_, answers_.front().bytes.data(), answers_.front().bytes.size());
        answers_.pop_front();
    }
    if (answers_.empty()) return most;
    // Rounded up, so that a wait until then finds the answer due.
    const auto left = std::chrono::ceil<Millis>(answers_.front().due - Clock::now());
    return std::min(most, std::max(left, Millis(0)));
}

void PtyTerminal::DelayAnswers(Millis late, Millis split) {
    answerLate_ = late;
    answerSplit_ = split;
}

bool PtyTerminal::Pump(Millis timeout) {
    timeout = SendDueAnswers(timeout);
    pollfd fds[2];
    nfds_t n = 0;
    if (master_ >= 0) fds[n++] = {master_, POLLIN, 0};
    const int watch = jobControl_ ? jobChannel_ : pidFd_;
    const bool running = leader_ > 0 && !Finished();
    if (running && watch >= 0) fds[n++] = {watch, POLLIN, 0};
    int wait = static_cast<int>(timeout.count());
    if (running && watch < 0) wait = std::min(wait, static_cast<int>(ExitPollSlice.count()));

    // A slow link takes a slice of bytes every SlowLinkSlice: until the next
    // slice is due only the program's end is watched.
    std::size_t most = 65536;
    if (readRate_ > 0 && master_ >= 0) {
        most = static_cast<std::size_t>(std::max(1, readRate_ * static_cast<int>(SlowLinkSlice.count()) / 1000));
        if (const int until = MillisLeft(nextRead_); until > 0) {
            fds[0].fd = -1;
            wait = std::min(wait, until);
        }
    }

    const int ready = poll(fds, n, wait);
    if (ready < 0 && errno != EINTR) Fail("poll");
    bool got = false;
    if (ready > 0 && master_ >= 0 && fds[0].fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buf[65536];
        const ssize_t r = read(master_, buf, most);
        if (readRate_ > 0 && r > 0)
            nextRead_ = Clock::now() + std::chrono::microseconds(r * 1'000'000LL / readRate_);
        if (r > 0) {
            Feed(buf, static_cast<std::size_t>(r));
            got = true;
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
            // Nothing more can come: stop watching the master.
            close(master_);
            master_ = -1;
        }
    }
    if (running) NoteChildEvent();
    SendDueAnswers(Millis(0));
    return got;
}

void PtyTerminal::DrainMaster() {
    if (drained_) return;
    while (master_ >= 0 && Pump(QuietAfterExit)) {
    }
    drained_ = Finished();
}

void PtyTerminal::NoteChildEvent() {
    if (jobControl_) {
        ReadJobReports();
        return;
    }
    int status = 0;
    if (waitpid(leader_, &status, WNOHANG) == leader_) {
        status_ = status;
        if (pidFd_ >= 0) close(pidFd_);
        pidFd_ = -1;
    }
}

void PtyTerminal::ReadJobReports() {
    for (;;) {
        char buf[256];
        const ssize_t r = recv(jobChannel_, buf, sizeof buf, MSG_DONTWAIT);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) break;
        if (r <= 0) {
            // The shell is gone; if it never reported an end, its own
            // status is all there is.
            int status = 0;
            if (waitpid(leader_, &status, 0) == leader_ && !Finished()) {
                status_ = status;
                stopped_ = false;
            }
            close(jobChannel_);
            jobChannel_ = -1;
            return;
        }
        reports_.append(buf, static_cast<std::size_t>(r));
        while (reports_.size() >= sizeof(JobReport)) {
            JobReport report;
            std::memcpy(&report, reports_.data(), sizeof report);
            reports_.erase(0, sizeof report);
            if (report.kind == 'p') pid_ = report.value;
            if (report.kind == 'c') ++continues_;
            if (report.kind == 's') {
                status_ = report.value;
                stopped_ = WIFSTOPPED(report.value);
            }
        }
    }
}

void PtyTerminal::Send(std::string_view bytes) {
    SendDueAnswers(Millis(0));
    if (!answers_.empty() && answers_.front().rest) {
        auto after = answers_.begin() + 1;
        while (after != answers_.end() && after->keys) ++after;
        answers_.insert(after, {Clock::now(), std::string(bytes), false, true});
        return;
    }
    const auto deadline = Clock::now() + Millis(5000);
    while (!bytes.empty()) {
        if (master_ < 0) throw std::logic_error("PtyTerminal::Send: the master is closed");
        const ssize_t w = write(master_, bytes.data(), bytes.size());
        if (w > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(w));
            continue;
        }
        if (errno != EAGAIN && errno != EINTR) Fail("write to the master");
        // The input queue is full: let the program's echo out so it can
        // read on, and try again.
        if (MillisLeft(deadline) == 0) throw std::runtime_error("PtyTerminal::Send: the program reads no input");
        Pump(Millis(10));
    }
}

bool PtyTerminal::WaitFor(const std::function<bool()>& done, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (Finished()) {
            DrainMaster();
            return done();
        }
        const int left = MillisLeft(deadline);
        if (left == 0) return false;
        Pump(Millis(left));
    }
}

bool PtyTerminal::WaitForRow(int row, std::string_view text, Millis timeout) {
    return WaitFor([&] { return RowText(row) == text; }, timeout);
}

bool PtyTerminal::WaitForText(std::string_view text, Millis timeout) {
    return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, timeout);
}

std::optional<int> PtyTerminal::WaitForExit(Millis timeout) {
    if (leader_ < 0) throw std::logic_error("PtyTerminal::WaitForExit: not started");
    const auto deadline = Clock::now() + timeout;
    while (!Finished()) {
        const int left = MillisLeft(deadline);
        if (left == 0) return std::nullopt;
        Pump(Millis(left));
    }
    DrainMaster();
    return status_;
}

std::optional<int> PtyTerminal::WaitForExitUnread(Millis timeout) {
    if (jobControl_ || leader_ <= 0) throw std::logic_error("PtyTerminal::WaitForExitUnread: not started, or job control");
    if (pidFd_ >= 0) {
        pollfd p{pidFd_, POLLIN, 0};
        if (!Finished() && poll(&p, 1, static_cast<int>(timeout.count())) > 0) NoteChildEvent();
    } else {
        const auto deadline = Clock::now() + timeout;
        for (NoteChildEvent(); !Finished() && MillisLeft(deadline) > 0; NoteChildEvent())
            poll(nullptr, 0, std::min(MillisLeft(deadline), static_cast<int>(ExitPollSlice.count())));
    }
    if (!Finished()) return std::nullopt;
    return status_;
}

bool PtyTerminal::WaitForStop(Millis timeout) {
    if (!jobControl_) throw std::logic_error("PtyTerminal::WaitForStop: needs LaunchOptions::jobControl");
    const auto deadline = Clock::now() + timeout;
    while (!stopped_ && !Finished()) {
        const int left = MillisLeft(deadline);
        if (left == 0) return false;
        Pump(Millis(left));
    }
    // What it wrote before it stopped may still be on its way.
    while (stopped_ && master_ >= 0 && Pump(QuietAfterExit)) {
    }
    return stopped_;
}

void PtyTerminal::Continue() {
    if (!stopped_) throw std::logic_error("PtyTerminal::Continue: the program is not stopped");
    stopped_ = false;
    drained_ = false;
    status_.reset();
    const char command = 'c';
    if (send(jobChannel_, &command, 1, MSG_NOSIGNAL) != 1) Fail("PtyTerminal::Continue");
    // Keys typed from now on must reach the program, so wait until the
    // shell has given it the terminal.
    const int handed_over = continues_ + 1;
    const auto deadline = Clock::now() + Millis(5000);
    while (continues_ < handed_over && jobChannel_ >= 0) {
        pollfd p{jobChannel_, POLLIN, 0};
        if (poll(&p, 1, MillisLeft(deadline)) <= 0) throw std::runtime_error("PtyTerminal::Continue: no answer");
        ReadJobReports();
    }
}

void PtyTerminal::Resize(int cols, int rows) {
    // The screen first, so whatever the program redraws lands on the new size.
    screen_.Resize(cols, rows);
    SetWindowSize(master_ >= 0 ? master_ : slave_, cols, rows);
}

void PtyTerminal::ReportWindowSize(int cols, int rows) { SetWindowSize(master_ >= 0 ? master_ : slave_, cols, rows); }

void PtyTerminal::Signal(int sig) {
    if (pid_ > 0 && !Finished() && kill(pid_, sig) < 0) Fail("kill");
}

void PtyTerminal::SetReadRate(int bytes_per_second) {
    readRate_ = std::max(0, bytes_per_second);
    nextRead_ = Clock::now();
}

void PtyTerminal::CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

termios PtyTerminal::SlaveModes() const {
    termios t{};
    if (tcgetattr(slave_, &t) < 0) Fail("tcgetattr on the slave");
    return t;
}

std::string PtyTerminal::TakeLeftInput() {
    while (!answers_.empty()) std::this_thread::sleep_for(SendDueAnswers(Millis(1000)));
    const termios modes = SlaveModes();
    termios raw = modes;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(slave_, TCSANOW, &raw) < 0) Fail("tcsetattr on the slave");
    std::string left;
    for (;;) {
        // The kernel hands bytes written to the master on through a work
        // queue: a short wait lets the last of them arrive.
        pollfd p{slave_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) break;
        char buf[256];
        const ssize_t r = read(slave_, buf, sizeof buf);
        if (r <= 0) break;
        left.append(buf, static_cast<std::size_t>(r));
    }
    tcsetattr(slave_, TCSANOW, &modes);
    return left;
}

std::string PtyTerminal::StderrText() {
    while (stderrPipe_ >= 0) {
        char buf[4096];
        const ssize_t r = read(stderrPipe_, buf, sizeof buf);
        if (r > 0) {
            stderrText_.append(buf, static_cast<std::size_t>(r));
        } else {
            if (r == 0) {
                close(stderrPipe_);
                stderrPipe_ = -1;
            }
            break;
        }
    }
    return stderrText_;
}

}  // namespace sortdemo::pty
