// What a paused sort shows besides its chart, the marks beside it and the
// lines under it: shown while it is paused, and gone the moment it goes on,
// not left until the rows they are on are drawn again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sort_player.h"

namespace sortdemo {
namespace {

using namespace testing;

// The marks and the paused lines on the screen at every row's pause from
// `from_ms` on.
class RowWatcher final : public PauseWatcher {
public:
    int PauseMs(int ms, const KeySet& wake_on) override {
        if (NowMs() >= from_ms) {
            marks_at_rows.push_back(Marks());
            lines_at_rows.push_back(Row(PausedRow) + Row(DelayRow));
        }
        return PauseWatcher::PauseMs(ms, wake_on);
    }
    std::int64_t from_ms = 0;
    std::vector<std::vector<std::pair<int, int>>> marks_at_rows;
    std::vector<std::string> lines_at_rows;
};

TEST(SortControls, GoingOnTakesTheMarksAndThePausedLinesAwayAtOnce) {
    for (const Method& m : Methods) {
        for (const char* go_on : {" ", "p"}) {
            SCOPED_TRACE(std::string(m.name) + ", gone on by '" + go_on + "'");
            // Rows of 2 ms, charts of 90 ms: paused in the third chart,
            // after two exchanges, and gone on 5 s later.
            RowWatcher con;
            Demo demo{DemoState{}, con};
            con.state = &demo.State;
            demo.State.Bars = MakeBars(Descending());
            demo.State.DelayMs = 2;
            con.TypeAt(200, " ");
            con.TypeAt(5200, std::string(go_on) + "\n");
            con.from_ms = 5200;
            ASSERT_TRUE(m.sort(demo));
            ASSERT_EQ(con.views.size(), 1u);
            EXPECT_EQ(con.views[0].marks.size(), 2u) << "the pair compared last is marked while paused";
            EXPECT_EQ(con.views[0].paused_row, PausedLine);
            ASSERT_FALSE(con.marks_at_rows.empty());
            for (std::size_t row = 0; row < con.marks_at_rows.size(); ++row) {
                ASSERT_TRUE(con.marks_at_rows[row].empty()) << "marks still shown at row pause " << row << " after going on";
                ASSERT_EQ(con.lines_at_rows[row], "") << "at row pause " << row << " after going on";
            }
        }
    }
}

}  // namespace
}  // namespace sortdemo
