#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sort_player.h"

namespace sortdemo {
namespace {

using namespace testing;

// A sort left alone tells the listener how it stands at every exchange, for
// a screen reader to say now and then, and nothing to say at once.
TEST(SortWords, ProgressAtEveryExchange) {
    const BarSet bars = MakeBars(Descending());
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        PauseWatcher con;
        Demo demo{DemoState{}, con, &con};
        con.state = &demo.State;
        demo.State.Bars = bars;
        con.Type("\n");
        ASSERT_TRUE(m.sort(demo));
        const std::vector<SortPoint> points = Points(m.method, bars);
        const std::vector<std::string>& progress = con.ProgressAnnounced();
        ASSERT_EQ(progress.size(), points.size() - 1);
        for (std::size_t k = 0; k < progress.size(); ++k) {
            EXPECT_EQ(progress[k], "Pass " + std::to_string(points[k + 1].Counts.Pass) + ", " +
                                       std::to_string(k + 1) + " exchanges so far.");
        }
        EXPECT_EQ(con.Announcements(), std::vector<std::string>{});
    }
}

// Each control key says at once what it changed, running or paused: the
// new delay, the counts shown or hidden, the pause and every step; a key
// that changes only the delay or the counts does not say the pause again.
TEST(SortWords, EachControlKeySaysWhatItChangedAtOnce) {
    PauseWatcher con;
    Demo demo{DemoState{}, con, &con};
    con.state = &demo.State;
    demo.State.Bars = MakeBars(Descending());
    demo.State.DelayMs = 10;
    // The first chart takes 45 rows of 10 ms, then of 5: all of this comes
    // before the first comparison but the step.
    const Typed keys[] = {{15, "+"}, {20, "c"}, {30, " "}, {1000, "-"}, {2000, "c"},
                          {3000, "n"}, {4000, "b"}, {5000, "\x1b"}};
    for (const Typed& t : keys) con.TypeAt(t.at, t.keys);
    EXPECT_FALSE(BubbleSort(demo));
    const std::string before = "Paused in pass 1, before the first comparison.";
    EXPECT_EQ(con.Announcements(), (std::vector<std::string>{
                                       "Delay per row: 5 ms.",
                                       "Counts shown: pass 1, 0 comparisons, 0 exchanges.",
                                       before,
                                       "Delay per row: 10 ms.",
                                       "Counts hidden.",
                                       "Paused in pass 1. Bars 1 and 2 were compared last: 44 and 45 cells long.",
                                       before,
                                   }));
    // The step's exchange, and the one taken back, are not progress.
    EXPECT_EQ(con.ProgressAnnounced(), std::vector<std::string>{});
}

}  // namespace
}  // namespace sortdemo
