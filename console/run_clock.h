// The console's clock for ReadClock: the time a console has run, on a steady
// clock, standing still while it is held, so that a run's time is the run's
// own, and neither a step of the system's clock nor a hold counts.
//
// Two holds stand apart.  The program held (stopped by Ctrl-Z, a window too
// small, output that does not go) holds everything: no tone sounds, no
// pause runs down, and the clock stands still.  Holds of the program nest.
// The user's pause (the program paused by its user, whose single steps
// still sound and pause) holds the clock alone.  The clock stands still while
// either holds it, and runs again once neither does, whichever ends first.
#pragma once

#include "console/console.h"
#include "console/pacing.h"

namespace sortdemo {

class RunClock {
public:
    // A clock that reads zero at `start` on the console's steady clock.
    explicit RunClock(ConsoleTime start) : start_(start) {}

    // The time from the start to `now`, less every hold of the clock so far.
    RunTime Read(ConsoleTime now) const { return now - start_ - still_.HeldFor(now); }

    // Holds the program, and with it the clock; true when nothing held the
    // program before.
    bool HoldProgram(ConsoleTime now);
    // Ends a hold of the program; true when that was the last one.
    bool ReleaseProgram(ConsoleTime now);
    bool ProgramHeld() const { return program_.Held(); }
    // How long the program has been held up to `now`, the hold under way
    // included: a pause runs on by as much.
    ConsoleTime ProgramHeldFor(ConsoleTime now) const { return program_.HeldFor(now); }

    // Holds the clock for the user's pause, or lets it go; true when that
    // changed anything.
    bool SetPaused(bool paused, ConsoleTime now);

private:
    ConsoleTime start_;
    sortdemo::HoldClock program_;
    bool paused_ = false;
    // Held while the program is, or while the user's pause is on.
    sortdemo::HoldClock still_;
};

}  // namespace sortdemo
