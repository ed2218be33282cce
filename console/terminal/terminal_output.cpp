#include "console/terminal/terminal_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "console/terminal/crash_restore.h"
#include "console/terminal/signals.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/waiter.h"

namespace sortdemo::terminal {

namespace signals = terminal_signals;

namespace {

// Opens the terminal on `fd` once more, by `name`, as a description of its
// own whose writes never block; -1 if that is not the same terminal.
int OpenNonBlocking(int fd, const char* name) {
    const int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return -1;
    struct stat a {}, b {};
    if (fstat(fd, &a) != 0 || fstat(own, &b) != 0 || a.st_rdev != b.st_rdev) {
        close(own);
        return -1;
    }
    return own;
}

// The terminal on `fd` opened once more as a description of its own that
// never blocks (the shell's stays as it is), by its name or, where the name
// cannot be had (a terminal from another mount namespace, as in a
// container), by the descriptor's link in /proc; -1 if neither works.
int OpenNonBlocking(int fd) {
    char name[PATH_MAX];
    if (ttyname_r(fd, name, sizeof name) == 0)
        if (const int own = OpenNonBlocking(fd, name); own >= 0) return own;
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    return OpenNonBlocking(fd, name);
}

}  // namespace

TerminalOutput::TerminalOutput(int fd, Waiter& waiter, TerminalInput& input)
    : fd_(fd), waiter_(waiter), input_(input) {
    if (const int own = OpenNonBlocking(fd); own >= 0) {
        fd_ = own;
        own_ = true;
    }
}

TerminalOutput::~TerminalOutput() {
    if (own_) close(fd_);
}

bool TerminalOutput::Write(std::string_view bytes) {
    bool waited = false;
    bool let_go = false;
    std::optional<std::chrono::steady_clock::time_point> hold_at;
    bool done = true;
    while (!bytes.empty()) {
        if (hung_up_) {
            done = false;
            break;
        }
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EIO) {
            hung_up_ = true;
            continue;
        }
        const bool would_block = n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
        if (n < 0 && errno != EINTR && !would_block) {
            done = false;
            break;
        }
        if (signals::PendingEnd()) {
            // Giving the terminal back: no waiting.  Once, the output still
            // queued is thrown away so that the give-back fits.
            if (!made_room_ && would_block) {
                made_room_ = true;
                LetGo();
                continue;
            }
            done = false;
            break;
        }
        if (!would_block) continue;  // a signal that ends nothing
        found_full_ = true;
        // A stop (Ctrl-Z, SIGTSTP) cannot wait for output that may never go
        // again: the output is let go, what the terminal still holds thrown
        // away, and on the full screen this write given up, so that the
        // next wait suspends the program at once; on the way out the
        // give-back writes on, and the stop comes after it.
        if (signals::StopPending() && !let_go) {
            let_go = true;
            LetGo();
            if (waiter_.CanSuspend()) {
                gave_up_ = true;
                done = false;
                break;
            }
            continue;
        }
        if (moot_ && moot_()) {
            gave_up_ = true;
            done = false;
            break;
        }
        // A terminal that is only slow takes the bytes within a moment; one
        // that takes longer holds the program until it does.  Whatever ends
        // a wait (the terminal, a key, a signal), the write looks again.
        if (!waited) {
            const auto now = std::chrono::steady_clock::now();
            if (!hold_at) hold_at = now + WaitBeforeHolding;
            if (now < *hold_at) {
                WaitUntilWritable(*hold_at);
                continue;
            }
            if (on_wait_.before) on_wait_.before();
            waited = true;
        }
        WaitUntilWritable(std::nullopt);
    }
    if (waited && on_wait_.after) on_wait_.after();
    return done;
}

void TerminalOutput::WaitUntilWritable(std::optional<std::chrono::steady_clock::time_point> deadline) {
    // A descriptor that blocks does its waiting in write() itself.
    if (!own_) deadline = std::chrono::steady_clock::now();
    WaitExits exits = WaitExits::Writable(fd_).EndingSignalsOnly();
    if (deadline) exits = exits.AndUntil(*deadline);
    // Keys are taken in meanwhile, a lone ESC becoming Esc in its time.
    if (input_.Fd() >= 0) exits = exits.AndInput(input_.Fd());
    input_.WaitAndTake(waiter_, exits);
}

bool TerminalOutput::DropQueued() {
    if ((!found_full_ && !gave_up_) || hung_up_) return false;
    found_full_ = gave_up_ = false;
    signals::DropQueuedOutput(fd_);
    return true;
}

void TerminalOutput::LetGo() {
    signals::RestartOutput(fd_);
    signals::DropQueuedOutput(fd_);
}

}  // namespace sortdemo::terminal
