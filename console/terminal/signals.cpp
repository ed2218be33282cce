#include "console/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "console/terminal/crash_restore.h"

namespace sortdemo::terminal_signals {

namespace {

// Every signal whose default action ends the process, but those that only a
// fault of the program's own raises, which end it at once (below), and
// SIGKILL, which nothing can catch.
constexpr int EndingSignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int WindowSignals[] = {SIGWINCH, SIGCONT};
// The stops the program gives the terminal back for: Ctrl-Z, and the other
// two sent from outside.
constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The real-time signals end the process by default too.
template <typename F>
void ForEachEndingSignal(F f) {
    for (int sig : EndingSignals) f(sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
#endif
}

volatile sig_atomic_t pending_end = 0;
volatile sig_atomic_t pending_stop = 0;  // the stop signal that came, or 0
int taken_stop = SIGTSTP;                // the one StopSelf stops by
volatile sig_atomic_t pending_resize = 0;
int wake_pipe[2] = {-1, -1};
// Set before a byte goes into the wake pipe, so that the pipe is read only
// when there is something in it: the main path drains it before every frame.
std::atomic<bool> woken{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

std::array<struct sigaction, NSIG> saved_actions{};
std::array<bool, NSIG> installed{};

// The crash handler's own stack: a stack overflow leaves none on the
// faulting one, and the handler must still give the terminal back.  Larger
// than SIGSTKSZ, for the handler's calls into libc (and a sanitizer's
// interceptors).
alignas(16) char crash_stack[128 * 1024];
stack_t saved_stack{};
bool stack_installed = false;

void Wake() {
    if (wake_pipe[1] >= 0) {
        woken = true;
        const int saved = errno;
        [[maybe_unused]] ssize_t n = write(wake_pipe[1], "x", 1);
        errno = saved;
    }
}

extern "C" void OnEnd(int sig) {
    pending_end = sig;
    Wake();
}
extern "C" void OnStop(int sig) {
    pending_stop = sig;
    Wake();
}
// SIGTTIN and SIGTTOU from the kernel mean this process, in the background,
// used the terminal: it stops as by default and, continued in the
// foreground, goes on with the call it made (SA_RESTART), with nothing of
// the terminal to give back yet.  From outside they are stops like Ctrl-Z.
extern "C" void OnTerminalStop(int sig, siginfo_t* info, void*) {
    if (info == nullptr || info->si_code != SI_KERNEL) return OnStop(sig);
    struct sigaction deflt {}, ours {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(sig, &deflt, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    sigaction(sig, &ours, nullptr);
}
extern "C" void OnWindow(int) {
    pending_resize = 1;
    Wake();
}
// A fault: the terminal given back as armed, then the default action.
extern "C" void OnCrash(int sig) {
    GiveBackAfterCrash();
    signal(sig, SIG_DFL);
    raise(sig);
}

void Take(int sig, struct sigaction action) {
    if (installed[static_cast<std::size_t>(sig)]) return;
    sigemptyset(&action.sa_mask);
    if (sigaction(sig, &action, &saved_actions[static_cast<std::size_t>(sig)]) == 0)
        installed[static_cast<std::size_t>(sig)] = true;
}

void Take(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_flags = flags;  // no SA_RESTART: a pause or a wait wakes up to act
    action.sa_handler = handler;
    Take(sig, action);
}

struct sigaction Current(int sig) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now;
}

}  // namespace

sigset_t ProgramSignals() {
    sigset_t set;
    sigemptyset(&set);
    ForEachEndingSignal([&set](int sig) { sigaddset(&set, sig); });
    for (int sig : WindowSignals) sigaddset(&set, sig);
    for (int sig : StopSignals) sigaddset(&set, sig);
    return set;
}

bool Install() {
    if (wake_pipe[0] < 0) {
        if (pipe(wake_pipe) != 0) return false;
        for (int fd : wake_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    // A signal the user had ignored (SIGHUP under nohup) stays ignored.
    ForEachEndingSignal([](int sig) {
        if (Current(sig).sa_handler != SIG_IGN) Take(sig, OnEnd);
    });
    Take(SIGTSTP, OnStop);
    // Ignored, they leave a background process free to use its terminal,
    // and the user meant it so.
    for (int sig : {SIGTTIN, SIGTTOU}) {
        if (Current(sig).sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        action.sa_sigaction = OnTerminalStop;
        Take(sig, action);
    }
    // SIGCONT: continued after a stop that could not be caught; the shell
    // may have changed the modes and the screen meanwhile.
    for (int sig : WindowSignals) Take(sig, OnWindow);
    // The main thread's alternate stack, unless something (a sanitizer) has
    // given it one already.
    stack_t now {};
    if (!stack_installed && sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE)) {
        stack_t crash {};
        crash.ss_sp = crash_stack;
        crash.ss_size = sizeof crash_stack;
        if (sigaltstack(&crash, &saved_stack) == 0) stack_installed = true;
    }
    for (int sig : CrashSignals)
        if (Current(sig).sa_handler == SIG_DFL) Take(sig, OnCrash, SA_ONSTACK);
    return true;
}

void Restore() {
    for (std::size_t sig = 0; sig < installed.size(); ++sig) {
        if (!installed[sig]) continue;
        sigaction(static_cast<int>(sig), &saved_actions[sig], nullptr);
        installed[sig] = false;
    }
    if (stack_installed && sigaltstack(&saved_stack, nullptr) == 0) stack_installed = false;
}

void CloseWakePipe() {
    for (int& fd : wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int WakeFd() { return wake_pipe[0]; }

bool Drain() {
    if (wake_pipe[0] < 0 || !woken.exchange(false)) return false;
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    return true;
}

int PendingEnd() { return pending_end; }

bool TakeStop() {
    const int stop = pending_stop;
    pending_stop = 0;
    if (stop != 0) taken_stop = stop;
    return stop != 0;
}

bool StopPending() { return pending_stop != 0; }

bool ResizePending() { return pending_resize != 0; }

bool TakeResize() {
    const bool resize = pending_resize != 0;
    pending_resize = 0;
    return resize;
}

void EndBySignal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Only if the default action let the process live on.
    _exit(128 + sig);
}

void StopSelf() {
    const int sig = taken_stop;
    taken_stop = SIGTSTP;
    struct sigaction deflt {}, before {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(sig, &deflt, &before);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    sigaction(sig, &before, nullptr);
    // The stop itself is the reason the window is looked at again.
    pending_stop = 0;
}

}  // namespace sortdemo::terminal_signals
