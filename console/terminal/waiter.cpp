#include "console/terminal/waiter.h"

#include <poll.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <limits>

#include "console/terminal/signals.h"

namespace sortdemo::terminal {

namespace signals = terminal_signals;

WaitExits WaitExits::Input(int fd) {
    WaitExits exits;
    exits.input_ = fd;
    return exits;
}

WaitExits WaitExits::Writable(int fd) {
    WaitExits exits;
    exits.output_ = fd;
    return exits;
}

WaitExits WaitExits::Until(Clock::time_point deadline) {
    WaitExits exits;
    exits.deadline_ = deadline;
    return exits;
}

WaitExits WaitExits::AndInput(int fd) const {
    WaitExits exits = *this;
    exits.input_ = fd;
    return exits;
}

WaitExits WaitExits::AndUntil(Clock::time_point deadline) const {
    WaitExits exits = *this;
    exits.deadline_ = deadline_ ? std::min(*deadline_, deadline) : deadline;
    return exits;
}

WaitExits WaitExits::EndingSignalsOnly() const {
    WaitExits exits = *this;
    exits.all_signals_ = false;
    return exits;
}

bool Waiter::ActOnSignals(bool all) {
    // The pipe is emptied before the flags are read: a signal that comes in
    // between writes to it again, and wakes the next wait.
    const bool woken = signals::Drain();
    if (const int sig = signals::PendingEnd()) {
        if (giving_back_ > 0) return woken;
        actions_.EndBySignal(sig);
    }
    if (!all || acting_ > 0) return woken;
    ++acting_;
    if (signals::StopPending() && actions_.CanSuspend()) {
        signals::TakeStop();
        actions_.Suspend();
    }
    if (signals::TakeResize()) actions_.LookAtWindow();
    --acting_;
    return woken;
}

bool Waiter::Pending() const {
    if (acting_ > 0) return false;
    return (signals::StopPending() && actions_.CanSuspend()) || signals::ResizePending();
}

Woken Waiter::Wait(const WaitExits& exits) {
    assert(exits.InputFd() || exits.OutputFd() || exits.Deadline());
    Woken woken;
    // What came before the wait: a stop or a change of window left pending
    // by a write's wait is acted on here, by the next wait that may.
    const bool pending = Pending() && exits.AllSignals();
    if (ActOnSignals(exits.AllSignals()) || pending) {
        woken.signal = true;
        return woken;
    }
    if (exits.InputFd() && *exits.InputFd() < 0) {
        woken.input = true;
        return woken;
    }

    struct pollfd fds[3] = {{-1, POLLIN, 0}, {-1, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}};
    if (exits.InputFd()) fds[0].fd = *exits.InputFd();
    if (exits.OutputFd()) fds[1].fd = *exits.OutputFd();
    // poll counts whole milliseconds: rounded up, so that the wait never
    // ends before its deadline and leaves the caller to spin on the rest.
    int timeout = -1;
    if (exits.Deadline()) {
        const auto left = std::max(WaitExits::Clock::duration{}, *exits.Deadline() - WaitExits::Clock::now());
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        timeout = static_cast<int>(std::min<decltype(ms)>(ms, std::numeric_limits<int>::max()));
    }
    const int ready = poll(fds, 3, timeout);
    if (ready > 0) {
        woken.input = fds[0].revents != 0;
        woken.writable = fds[1].revents != 0;
    }
    // A handler that interrupted the sleep has written to the pipe as well.
    if ((ready < 0 && errno == EINTR) || (ready > 0 && fds[2].revents != 0)) {
        ActOnSignals(exits.AllSignals());
        woken.signal = true;
    }
    if (exits.Deadline() && WaitExits::Clock::now() >= *exits.Deadline()) woken.deadline = true;
    return woken;
}

}  // namespace sortdemo::terminal
