#include <gtest/gtest.h>

#include <chrono>

#include "console/pacing.h"

namespace sortdemo {
namespace {

using std::chrono::milliseconds;

ConsoleTime Ms(double ms) { return ConsoleTime(static_cast<ConsoleTime::rep>(ms * 1e6)); }

// A chart's 45 pauses, each woken late and followed by some drawing, end
// where 45 pauses on time would, give or take the first drawing and the
// last wake-up: a wake-up now and then later than a pause is long is paid
// back over the pauses after it.
TEST(PauseChain, ARunOfPausesKeepsToItsTotal) {
    for (int d : {1, 5, 25}) {
        SCOPED_TRACE(d);
        PauseChain chain;
        const ConsoleTime start = Ms(1000);
        ConsoleTime now = start;
        for (int row = 0; row < 45; ++row) {
            now += Ms(0.3);  // drawing the row
            const ConsoleTime deadline = chain.Deadline(now, milliseconds(d));
            // A pause whose deadline has passed returns at once; one that
            // sleeps wakes late, now and then by 3 ms (not near the end, where
            // there is no time left to pay it back).
            if (deadline > now) now = deadline + Ms(row % 7 == 0 && row < 40 ? 3.0 : 0.5);
            chain.Ended(deadline);
        }
        EXPECT_EQ(now - start, Ms(0.3) + milliseconds(45 * d) + Ms(0.5));
    }
}

TEST(PauseChain, RunsFromNowAfterAGapOrACutAndAtFirst) {
    PauseChain chain;
    EXPECT_EQ(chain.Deadline(Ms(100), milliseconds(10)), Ms(110)) << "the first pause";
    chain.Ended(Ms(110));
    EXPECT_EQ(chain.Deadline(Ms(125), milliseconds(10)), Ms(120)) << "within its length of the last deadline";
    EXPECT_EQ(chain.Deadline(Ms(140), milliseconds(10)), Ms(120)) << "within the catching up";
    EXPECT_EQ(chain.Deadline(Ms(141), milliseconds(10)), Ms(151)) << "after a longer gap (a key wait)";
    chain.Ended(Ms(300));  // cut short there by Esc
    EXPECT_EQ(chain.Deadline(Ms(301), milliseconds(10)), Ms(310));
}

TEST(HoldClock, NestedHoldsCountOnceAndOnlyWhenOver) {
    HoldClock holds;
    EXPECT_FALSE(holds.Release(Ms(0))) << "nothing to release";
    EXPECT_TRUE(holds.Hold(Ms(10)));
    EXPECT_FALSE(holds.Hold(Ms(20))) << "already held";
    EXPECT_FALSE(holds.Release(Ms(30)));
    EXPECT_TRUE(holds.Held());
    EXPECT_EQ(holds.HeldFor(Ms(35)), Ms(25)) << "the hold under way counts from its start";
    EXPECT_TRUE(holds.Release(Ms(50)));
    EXPECT_FALSE(holds.Held());
    EXPECT_EQ(holds.HeldFor(Ms(90)), Ms(40)) << "a hold over counts no more";
    holds.Hold(Ms(100));
    holds.Release(Ms(105));
    EXPECT_EQ(holds.HeldFor(Ms(200)), Ms(45));
}

}  // namespace
}  // namespace sortdemo
