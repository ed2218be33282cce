/*
 * Runs a pause as repeated host waits against one deadline, which SleepUntil pushes on by any
 * hold, so the chain starts the next pause from the moved deadline.
 */
#include "console/pause_loop.h"

#include <algorithm>
#include <chrono>

namespace sortdemo {

ConsoleTime PauseLoop::Pause(PauseHost& host, int ms, const KeySet& wake_on) {
    const ConsoleTime now = host.Now();
    if (ms <= 0) {
        ConsoleTime at = now;
        if (host.TurnDue(now)) SleepUntil(host, at, wake_on);
        return ConsoleTime{};
    }
    ConsoleTime deadline = chain_.Deadline(now, std::chrono::milliseconds(ms));
    if (SleepUntil(host, deadline, wake_on)) {
        chain_.Ended(deadline);
        return ConsoleTime{};
    }
    // Cut short: the next pause runs from now.
    const ConsoleTime cut = host.Now();
    chain_.Ended(cut);
    // A key can arrive just as the deadline passes, so the remainder is clamped at zero.
    return std::max(deadline - cut, ConsoleTime{});
}

bool PauseLoop::SleepUntil(PauseHost& host, ConsoleTime& deadline, const KeySet& wake_on) {
    for (bool first = true;; first = false) {
        host.TakeKeys();
        if (host.Interrupted(wake_on)) return false;
        const ConsoleTime now = host.Now();
        // Only the first pass grants a due turn past the deadline; a host still reporting one due
        // cannot keep the loop going.
        if (now >= deadline && !(first && host.TurnDue(now))) return true;
        const ConsoleTime held_before = host.HeldFor(now);
        host.WaitUntil(deadline, wake_on);
        // Held meanwhile: the pause goes on for the time it had left.
        deadline += host.HeldFor(host.Now()) - held_before;
    }
}

}  // namespace sortdemo
