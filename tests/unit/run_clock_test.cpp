#include <gtest/gtest.h>

#include <chrono>

#include "console/run_clock.h"

namespace sortdemo {
namespace {

using namespace std::chrono_literals;

// 13:59:58.50 at the steady clock's 1000 ms.
RunClock ClockAtOneFiftyNine() { return RunClock(1000ms, 13h + 59min + 58s + 500ms); }

TEST(RunClock, ReadsTheTimeOfDayInHundredthsAndOnIntoTheNextDay) {
    const RunClock clock = ClockAtOneFiftyNine();
    EXPECT_EQ(clock.Read(1000ms), (TimeStamp{13, 59, 58, 50}));
    EXPECT_EQ(clock.Read(1009ms), (TimeStamp{13, 59, 58, 50})) << "hundredths are not rounded up";
    EXPECT_EQ(clock.Read(2510ms), (TimeStamp{14, 0, 0, 1}));
    const RunClock late(0ms, 23h + 59min + 59s + 990ms);
    EXPECT_EQ(late.Read(20ms), (TimeStamp{0, 0, 0, 1}));
}

// Holds of either kind nest; the clock stands still from the first hold to
// the last release, and the program is held only by holds of the program.
TEST(RunClock, StandsStillWhileHeldAndHoldsNest) {
    RunClock clock = ClockAtOneFiftyNine();
    EXPECT_TRUE(clock.HoldProgram(1100ms));   // Ctrl-Z
    EXPECT_FALSE(clock.HoldProgram(1200ms));  // and a window too small
    EXPECT_TRUE(clock.ProgramHeld());
    EXPECT_FALSE(clock.ReleaseProgram(1300ms));
    EXPECT_EQ(clock.ProgramHeldFor(1400ms), 300ms) << "the hold under way counts";
    EXPECT_TRUE(clock.ReleaseProgram(1500ms));
    EXPECT_FALSE(clock.ReleaseProgram(1600ms)) << "nothing left to release";
    EXPECT_EQ(clock.RunTime(1600ms), 200ms);

    // The clock alone, as a sort paused by the user: pauses still run down.
    clock.HoldClock(1600ms);
    EXPECT_FALSE(clock.ProgramHeld());
    EXPECT_TRUE(clock.HoldProgram(1700ms));  // held as well meanwhile
    EXPECT_TRUE(clock.ReleaseProgram(1800ms));
    EXPECT_TRUE(clock.ClockHeld()) << "the program's release is not the clock's";
    EXPECT_EQ(clock.RunTime(1900ms), 200ms);
    clock.ReleaseClock(2000ms);
    EXPECT_EQ(clock.RunTime(2100ms), 300ms);
    EXPECT_EQ(clock.ProgramHeldFor(2100ms), 500ms);
    EXPECT_EQ(clock.Read(2100ms), (TimeStamp{13, 59, 58, 80}));
}

// A sort paused by its user holds the clock by a hold of its own, however
// the program is held meanwhile: paused while held, the clock stays still
// once the program goes on, until the sort goes on too.
TEST(RunClock, APauseIsAHoldOfItsOwnWhileTheProgramIsHeld) {
    RunClock clock = ClockAtOneFiftyNine();
    EXPECT_TRUE(clock.HoldProgram(1100ms));
    EXPECT_TRUE(clock.SetClockHeld(true, 1200ms));
    EXPECT_FALSE(clock.SetClockHeld(true, 1250ms)) << "paused already";
    EXPECT_TRUE(clock.ReleaseProgram(1300ms));
    EXPECT_TRUE(clock.ClockHeld());
    EXPECT_EQ(clock.RunTime(1400ms), 100ms);
    EXPECT_TRUE(clock.SetClockHeld(false, 1500ms));
    EXPECT_FALSE(clock.ClockHeld());
    EXPECT_EQ(clock.RunTime(1600ms), 200ms);
}

}  // namespace
}  // namespace sortdemo
