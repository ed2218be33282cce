/*
 * Counts each program hold in both clocks and the user's pause in still_ alone.
 */
#include "console/run_clock.h"

namespace sortdemo {

bool RunClock::HoldProgram(ConsoleTime now) {
    still_.Hold(now);
    return program_.Hold(now);
}

bool RunClock::ReleaseProgram(ConsoleTime now) {
    // An unmatched release would otherwise end the user's pause in still_.
    if (!program_.Held()) return false;
    still_.Release(now);
    return program_.Release(now);
}

bool RunClock::SetPaused(bool paused, ConsoleTime now) {
    if (paused == paused_) return false;
    paused_ = paused;
    paused ? still_.Hold(now) : still_.Release(now);
    return true;
}

}  // namespace sortdemo
