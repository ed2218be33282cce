// The keys that control a running sort, on the built program: pause, steps
// on and back with the marks of the pair compared, the speed, the counts
// against the bars read off the screen, and the time a pause leaves out.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int CountsRow = 48;
constexpr int DelayLine = 50;
const std::string Mark = "◄";

// The bars on rows 1..45 with the marks right of them, as a paused sort
// shows them: each row a run of bars from column 1, then blanks and at
// most one mark.
struct PausedChart {
    Chart bars;
    std::vector<std::pair<int, int>> marks;  // (column, row)
};

std::optional<PausedChart> ReadPausedChart(const PtyTerminal& term) {
    PausedChart shown;
    for (int row = 1; row <= ChartRows; ++row) {
        int len = 0;
        while (len < 80 && term.Cell(len + 1, row).text == BarGlyph) ++len;
        if (len == 0) return std::nullopt;
        for (int col = len + 1; col <= 80; ++col) {
            const CellInfo cell = term.Cell(col, row);
            if (cell.text == Mark && cell.fg == 15) shown.marks.emplace_back(col, row);
            else if (cell.text != " ") return std::nullopt;
        }
        shown.bars.push_back({len, term.Cell(1, row).fg});
    }
    return shown;
}

AssertionResult PausedShows(PtyTerminal& term, const Chart& bars, const std::vector<std::pair<int, int>>& marks,
                            const std::string& counts) {
    return Eventually(
        term,
        [&] {
            const auto shown = ReadPausedChart(term);
            return shown && shown->bars == bars && shown->marks == marks && term.RowText(PausedRow) == PausedLine &&
                   term.RowText(CountsRow) == counts;
        },
        "a paused chart with marks at " + std::to_string(marks.size()) + " places and the counts '" + counts + "'");
}

std::string Counts(int pass, long comparisons, long exchanges) {
    return "Pass " + std::to_string(pass) + "   Comparisons " + std::to_string(comparisons) + "   Exchanges " +
           std::to_string(exchanges);
}

// Paused at its first chart, a Bubble Sort of known bars steps on and back,
// the pair compared marked, the counts and delay following; going on, it
// ends with the counts the bars call for, and the terminal is given back.
TEST(SortControlsOnATerminal, PauseStepsCountsAndSpeedOnARealTerminal) {
    Demo demo;
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    // The Space comes with the choice, so the sort takes it at its first chart.
    demo.term.Send("1\r ");
    ASSERT_TRUE(RowReads(demo.term, PausedRow, PausedLine));
    ASSERT_TRUE(RowReads(demo.term, DelayLine, "Delay per row: 0 ms"));
    const auto start = ReadPausedChart(demo.term);
    ASSERT_TRUE(start) << demo.term.ScreenText();
    // The known bars of the seed the demo starts with.
    const Chart bars = start->bars;
    ASSERT_EQ(bars, SeedCharts(KnownSeed, 1)[0]) << Describe(bars);
    EXPECT_TRUE(start->marks.empty());
    EXPECT_FALSE(demo.term.IsCursorVisible());

    demo.term.Send("c");
    ASSERT_TRUE(PausedShows(demo.term, bars, {}, Counts(1, 0, 0)));

    // The first pair out of order, exchanged and marked right of the
    // longest bar.
    std::size_t first = 0;
    while (bars[first + 1].len >= bars[first].len) ++first;
    Chart stepped = bars;
    std::swap(stepped[first], stepped[first + 1]);
    int longest = 0;
    for (const ChartBar& bar : bars) longest = std::max(longest, bar.len);
    const int row = static_cast<int>(first) + 1;
    demo.term.Send("\x1b[C");
    ASSERT_TRUE(PausedShows(demo.term, stepped, {{longest + 2, row}, {longest + 2, row + 1}},
                            Counts(1, static_cast<long>(first) + 1, 1)));
    // Back, in the keypad's form of the arrow, then once more: nothing
    // before the start.
    demo.term.Send("\x1bOD");
    ASSERT_TRUE(PausedShows(demo.term, bars, {}, Counts(1, 0, 0)));
    demo.term.Send("b-");
    ASSERT_TRUE(RowReads(demo.term, DelayLine, "Delay per row: 1 ms"));
    EXPECT_TRUE(PausedShows(demo.term, bars, {}, Counts(1, 0, 0)));
    demo.term.Send("+");
    ASSERT_TRUE(RowReads(demo.term, DelayLine, "Delay per row: 0 ms"));

    demo.term.Send(" ");
    ASSERT_TRUE(SortCompleted(demo.term));
    const int passes = BubblePasses(bars);
    EXPECT_EQ(demo.term.RowText(CountsRow), Counts(passes, 44L * passes, Inversions(bars)));
    EXPECT_EQ(demo.term.RowText(PausedRow), "");
    EXPECT_EQ(demo.term.RowText(DelayLine), "");
    const auto sorted = ReadChart(demo.term);
    ASSERT_TRUE(sorted) << "marks left on the chart:\n" << demo.term.ScreenText();
    EXPECT_TRUE(SortedByLength(*sorted));

    demo.term.Send("\r");
    ASSERT_TRUE(RowReads(demo.term, 14, DelayRow(0)));
    ASSERT_TRUE(QuitAtMenu(demo.term));
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(demo));
}

// A sort of no delay and no sound takes a fraction of a second; paused for
// two seconds, and stepped on and back meanwhile, it still shows that time.
TEST(SortControlsOnATerminal, APauseIsNotTimed) {
    Demo demo;
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    demo.term.Send("1\r ");
    ASSERT_TRUE(RowReads(demo.term, PausedRow, PausedLine));
    demo.term.Send("nnb");
    Wait(demo.term, 2000ms);
    demo.term.Send(" ");
    ASSERT_TRUE(SortCompleted(demo.term));
    demo.term.Send("\r");
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    std::smatch time;
    const std::string timed = demo.term.RowText(8);
    ASSERT_TRUE(std::regex_match(timed, time, std::regex(BubbleTimed))) << timed;
    EXPECT_LT(std::stod(time[1]), 1.0) << timed;
    ASSERT_TRUE(QuitAtMenu(demo.term));
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
}

// The keys that control a sort are taken by it, typed ahead or not; the
// others wait for the completion prompt.
TEST(SortControlsOnATerminal, ControlKeysAreNotTypedAhead) {
    Demo demo;
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    demo.term.Send("1\ro-k+cxc");
    ASSERT_TRUE(RowReads(demo.term, DoneRow, Done + "okx", SortTimeout));
    EXPECT_EQ(demo.term.RowText(CountsRow), "");
    demo.term.Send("\r");
    ASSERT_TRUE(RowReads(demo.term, 14, DelayRow(0)));
    ASSERT_TRUE(QuitAtMenu(demo.term));
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
}

}  // namespace
}  // namespace sortdemo::e2e
