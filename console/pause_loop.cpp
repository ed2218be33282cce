#include "console/pause_loop.h"

#include <algorithm>
#include <chrono>

namespace sortdemo {

ConsoleTime PauseLoop::Pause(PauseHost& host, int ms) {
    const ConsoleTime now = host.Now();
    if (ms <= 0) {
        ConsoleTime at = now;
        if (host.TurnDue(now)) SleepUntil(host, at);
        return ConsoleTime{};
    }
    ConsoleTime deadline = chain_.Deadline(now, std::chrono::milliseconds(ms));
    if (SleepUntil(host, deadline)) {
        chain_.Ended(deadline);
        return ConsoleTime{};
    }
    // Cut short: the next pause runs from now.
    const ConsoleTime cut = host.Now();
    chain_.Ended(cut);
    return std::max(deadline - cut, ConsoleTime{});
}

bool PauseLoop::SleepUntil(PauseHost& host, ConsoleTime& deadline) {
    for (bool first = true;; first = false) {
        host.TakeKeys();
        if (host.Interrupted()) return false;
        const ConsoleTime now = host.Now();
        if (now >= deadline && !(first && host.TurnDue(now))) return true;
        const ConsoleTime held_before = host.HeldFor(now);
        host.WaitUntil(deadline);
        // Held meanwhile: the pause goes on for the time it had left.
        deadline += host.HeldFor(host.Now()) - held_before;
    }
}

}  // namespace sortdemo
