// The console's clock for ReadClock: a time of day that runs on a steady
// clock and stands still while it is held, so that a run's time is the
// run's own, and neither a step of the system's clock nor a hold counts.
//
// A console keeps two kinds of hold apart.  The program held (stopped by
// Ctrl-Z, a window too small, output that does not go) holds everything: no
// tone sounds, no pause runs down, and the clock stands still.  The clock
// alone held (a sort the user has paused, whose single steps still sound
// and pause) stops only the clock.  Holds of either kind nest.
#pragma once

#include "console/console.h"
#include "console/pacing.h"

namespace sortdemo {

class RunClock {
public:
    // A clock that reads `day_at_start` (time since midnight) at `start` on
    // the console's steady clock.
    RunClock(ConsoleTime start, ConsoleTime day_at_start) : start_(start), day_at_start_(day_at_start) {}

    // The time of day at `now`, to the hundredth, less every hold so far.
    TimeStamp Read(ConsoleTime now) const;
    // The time the clock has run from its start to `now`.
    ConsoleTime RunTime(ConsoleTime now) const { return now - start_ - clock_.HeldFor(now); }

    // Holds the program, and with it the clock; true when nothing held the
    // program before.
    bool HoldProgram(ConsoleTime now);
    // Ends a hold of the program; true when that was the last one.
    bool ReleaseProgram(ConsoleTime now);
    bool ProgramHeld() const { return program_.Held(); }
    // How long the program has been held up to `now`, the hold under way
    // included: a pause runs on by as much.
    ConsoleTime ProgramHeldFor(ConsoleTime now) const { return program_.HeldFor(now); }

    // Holds the clock alone.
    void HoldClock(ConsoleTime now) { clock_.Hold(now); }
    void ReleaseClock(ConsoleTime now) { clock_.Release(now); }
    // Holds the clock alone for a sort its user paused, or lets it go; true
    // when that changed anything.  The hold is its own, whatever else holds
    // the clock meanwhile.
    bool SetClockHeld(bool held, ConsoleTime now) {
        if (held == paused_) return false;
        paused_ = held;
        held ? HoldClock(now) : ReleaseClock(now);
        return true;
    }
    bool ClockHeld() const { return clock_.Held(); }

private:
    ConsoleTime start_;
    ConsoleTime day_at_start_;
    sortdemo::HoldClock program_;
    sortdemo::HoldClock clock_;
    bool paused_ = false;  // SetClockHeld's hold
};

}  // namespace sortdemo
