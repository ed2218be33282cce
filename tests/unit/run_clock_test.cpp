#include <gtest/gtest.h>

#include <chrono>

#include "console/run_clock.h"

namespace sortdemo {
namespace {

using namespace std::chrono_literals;

ConsoleTime Ms(long long ms) { return std::chrono::milliseconds(ms); }

// 13:59:58.50 at the steady clock's 1000 ms.
RunClock ClockAtOneFiftyNine() { return RunClock(Ms(1000), 13h + 59min + 58s + 500ms); }

TEST(RunClock, ReadsTheTimeOfDayInHundredthsAndOnIntoTheNextDay) {
    const RunClock clock = ClockAtOneFiftyNine();
    EXPECT_EQ(clock.Read(Ms(1000)), (TimeStamp{13, 59, 58, 50}));
    EXPECT_EQ(clock.Read(Ms(1009)), (TimeStamp{13, 59, 58, 50})) << "hundredths are not rounded up";
    EXPECT_EQ(clock.Read(Ms(2510)), (TimeStamp{14, 0, 0, 1}));
    const RunClock late(Ms(0), 23h + 59min + 59s + 990ms);
    EXPECT_EQ(late.Read(Ms(20)), (TimeStamp{0, 0, 0, 1}));
}

// Holds of either kind nest; the clock stands still from the first hold to
// the last release, and the program is held only by holds of the program.
TEST(RunClock, StandsStillWhileHeldAndHoldsNest) {
    RunClock clock = ClockAtOneFiftyNine();
    EXPECT_TRUE(clock.HoldProgram(Ms(1100)));   // Ctrl-Z
    EXPECT_FALSE(clock.HoldProgram(Ms(1200)));  // and a window too small
    EXPECT_TRUE(clock.ProgramHeld());
    EXPECT_FALSE(clock.ReleaseProgram(Ms(1300)));
    EXPECT_EQ(clock.ProgramHeldFor(Ms(1400)), Ms(300)) << "the hold under way counts";
    EXPECT_TRUE(clock.ReleaseProgram(Ms(1500)));
    EXPECT_FALSE(clock.ReleaseProgram(Ms(1600))) << "nothing left to release";
    EXPECT_EQ(clock.RunTime(Ms(1600)), Ms(200));

    // The clock alone, as a sort paused by the user: pauses still run down.
    clock.HoldClock(Ms(1600));
    EXPECT_FALSE(clock.ProgramHeld());
    EXPECT_TRUE(clock.HoldProgram(Ms(1700)));  // held as well meanwhile
    EXPECT_TRUE(clock.ReleaseProgram(Ms(1800)));
    EXPECT_TRUE(clock.ClockHeld()) << "the program's release is not the clock's";
    EXPECT_EQ(clock.RunTime(Ms(1900)), Ms(200));
    clock.ReleaseClock(Ms(2000));
    EXPECT_EQ(clock.RunTime(Ms(2100)), Ms(300));
    EXPECT_EQ(clock.ProgramHeldFor(Ms(2100)), Ms(500));
    EXPECT_EQ(clock.Read(Ms(2100)), (TimeStamp{13, 59, 58, 80}));
}

}  // namespace
}  // namespace sortdemo
