#include <gtest/gtest.h>

#include <chrono>

#include "console/run_clock.h"

namespace sortdemo {
namespace {

using namespace std::chrono_literals;

// Started at the steady clock's 1000 ms.
RunClock ClockFromOneSecond() { return RunClock(1000ms); }

// The time run since the start, on past a day: nothing wraps.
TEST(RunClock, ReadsTheTimeSinceItsStartPastADay) {
    const RunClock clock = ClockFromOneSecond();
    EXPECT_EQ(clock.Read(1000ms), 0ms);
    EXPECT_EQ(clock.Read(1009ms), 9ms);
    EXPECT_EQ(clock.Read(1000ms + 25h), RunTime(25h));
}

// Holds of the program nest; the clock stands still from the first hold to
// the last release, and a pause runs on by the time held.
TEST(RunClock, TheProgramsHoldsNestAndStopTheClock) {
    RunClock clock = ClockFromOneSecond();
    EXPECT_TRUE(clock.HoldProgram(1100ms));   // Ctrl-Z
    EXPECT_FALSE(clock.HoldProgram(1200ms));  // and a window too small
    EXPECT_TRUE(clock.ProgramHeld());
    EXPECT_FALSE(clock.ReleaseProgram(1300ms));
    EXPECT_EQ(clock.ProgramHeldFor(1400ms), 300ms) << "the hold under way counts";
    EXPECT_EQ(clock.Read(1400ms), 100ms);
    EXPECT_TRUE(clock.ReleaseProgram(1500ms));
    EXPECT_FALSE(clock.ProgramHeld());
    EXPECT_FALSE(clock.ReleaseProgram(1600ms)) << "nothing left to release";
    EXPECT_EQ(clock.Read(1600ms), 200ms);
    EXPECT_EQ(clock.ProgramHeldFor(1600ms), 400ms);
}

// The user's pause holds the clock alone: the program is not held by it,
// so pauses still run down, and paused twice it is paused once.
TEST(RunClock, TheUsersPauseStopsTheClockAlone) {
    RunClock clock = ClockFromOneSecond();
    EXPECT_TRUE(clock.SetPaused(true, 1200ms));
    EXPECT_FALSE(clock.SetPaused(true, 1250ms)) << "paused already";
    EXPECT_FALSE(clock.ProgramHeld());
    EXPECT_EQ(clock.ProgramHeldFor(1400ms), 0ms);
    EXPECT_EQ(clock.Read(1400ms), 200ms);
    EXPECT_TRUE(clock.SetPaused(false, 1500ms));
    EXPECT_FALSE(clock.SetPaused(false, 1550ms)) << "going on already";
    EXPECT_EQ(clock.Read(1600ms), 300ms);
}

// Each hold keeps the clock still until it ends, whichever began first and
// whichever ends first: a pause begun while the program is held outlasts
// the program's release, and a hold of the program while paused does not
// end the pause.
TEST(RunClock, TheTwoHoldsOverlapAsTheyCome) {
    struct Case {
        const char* name;
        bool program_first;  // HoldProgram at 1100 and SetPaused(true) at 1200, or the other way round
        bool program_ends_first;  // its release at 1300 and the pause's end at 1400, or the other way round
    };
    for (const Case& c : {Case{"pause within a hold, hold ends first", true, true},
                          Case{"pause within a hold, pause ends first", true, false},
                          Case{"hold within a pause, hold ends first", false, true},
                          Case{"hold within a pause, pause ends first", false, false}}) {
        SCOPED_TRACE(c.name);
        RunClock clock = ClockFromOneSecond();
        if (c.program_first) {
            clock.HoldProgram(1100ms);
            clock.SetPaused(true, 1200ms);
        } else {
            clock.SetPaused(true, 1100ms);
            clock.HoldProgram(1200ms);
        }
        if (c.program_ends_first) clock.ReleaseProgram(1300ms);
        else clock.SetPaused(false, 1300ms);
        EXPECT_EQ(clock.Read(1350ms), 100ms) << "the other hold still holds the clock";
        if (c.program_ends_first) clock.SetPaused(false, 1400ms);
        else clock.ReleaseProgram(1400ms);
        EXPECT_FALSE(clock.ProgramHeld());
        EXPECT_EQ(clock.Read(1500ms), 200ms) << "both over, the clock runs";
        const ConsoleTime program_held = c.program_first ? (c.program_ends_first ? 200ms : 300ms)
                                                         : (c.program_ends_first ? 100ms : 200ms);
        EXPECT_EQ(clock.ProgramHeldFor(1500ms), program_held) << "only the program's hold counts for pauses";
    }
}

}  // namespace
}  // namespace sortdemo
