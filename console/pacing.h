// How long pauses last on a console with a real clock: pauses chained to
// their deadlines, so that a run of them keeps to its total, and the time the
// program was held, which no pause counts.
#pragma once

#include <chrono>
#include <optional>

namespace sortdemo {

// Times on the console's own steady clock, from any fixed point.
using ConsoleTime = std::chrono::nanoseconds;

// A pause that follows the last one soon after its deadline runs from that
// deadline rather than from now: oversleeping, a late wake-up and the drawing
// between two pauses do not add up over the 45 rows of a chart.  After a
// longer gap, such as a wait for a key, a pause runs from now.
class PauseChain {
public:
    // How late after the last deadline a pause still runs on from it,
    // beyond its own length.
    static constexpr ConsoleTime CatchUp = std::chrono::milliseconds(20);

    // Where a pause of `length` asked for at `now` ends.
    ConsoleTime Deadline(ConsoleTime now, ConsoleTime length) const;
    // The pause ended at `at`: its deadline, or the moment it was cut short.
    void Ended(ConsoleTime at) { last_ = at; }

private:
    std::optional<ConsoleTime> last_;
};

// While the program is held (stopped by Ctrl-Z, or the window too small)
// nothing of it advances.  Holds nest; the program goes on when the last one
// is released.
class HoldClock {
public:
    // Starts a hold; true when nothing held the program before.
    bool Hold(ConsoleTime now);
    // Ends a hold; true when that was the last one.  Without a hold, false.
    bool Release(ConsoleTime now);
    bool Held() const { return holds_ > 0; }
    // The time of every hold up to `now`, the one under way included.
    ConsoleTime HeldFor(ConsoleTime now) const { return holds_ > 0 ? total_ + (now - since_) : total_; }

private:
    int holds_ = 0;
    ConsoleTime since_{};
    ConsoleTime total_{};
};

}  // namespace sortdemo
