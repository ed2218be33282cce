// The chart at half height on a window of 24 to 49 rows, against the
// in-memory console: every row of a chart read back as the two bars it
// shows, the lines under it for each number of rows left, and windows
// resized across 24 and 50 rows while a sort runs, stands paused or waits
// at its prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/bars.h"
#include "demo/chart.h"
#include "demo/sort_pause.h"
#include "demo/sort_screen.h"
#include "demo/sorts.h"
#include "sort_player.h"

namespace sortdemo {
namespace {

using testing::MakeBars;

// The colours a cell of the window lights in its upper and lower halves,
// 0 where a half is dark, as a viewer sees them: the half blocks in the
// foreground over the background, the full block and the blank whole.
struct Halves {
    int upper = 0;
    int lower = 0;
    bool operator==(const Halves&) const = default;
};

Halves Seen(const Cell& cell) {
    switch (cell.code) {
        case UpperHalfBlock: return {cell.colour, cell.back};
        case LowerHalfBlock: return {cell.back, cell.colour};
        case FullBlock: return {cell.colour, cell.colour};
        case ' ': return {cell.back, cell.back};
        default: return {-1, -1};
    }
}

// What the window should show at column `col` of chart row `row`.
Halves Expected(const BarSet& bars, int row, int col) {
    const auto lit = [&](int bar) { return bar <= BarCount && col <= bars[bar].Len ? int{bars[bar].Color} : 0; };
    return {lit(2 * row - 1), lit(2 * row)};
}

// Every cell of the 23 rows, and the 23rd with bar 45 above nothing.
::testing::AssertionResult ShowsHalfChart(const MemoryConsole& con, const BarSet& bars) {
    for (int row = 1; row <= HalfChartRows; ++row)
        for (int col = 1; col <= ChartEraseWidth; ++col)
            if (Seen(con.ShownScreen().At(col, row)) != Expected(bars, row, col)) {
                const Cell& cell = con.ShownScreen().At(col, row);
                return ::testing::AssertionFailure() << "row " << row << " column " << col << ": code "
                                                     << int{cell.code} << " in " << int{cell.colour} << " on "
                                                     << int{cell.back};
            }
    return ::testing::AssertionSuccess();
}

TEST(HalfChart, EveryRowShowsItsTwoBarsInTheirColours) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        MemoryConsole con(seed);
        con.SetWindowRows(30);
        Demo demo{DemoState{}, con};
        FillBars(demo);
        DrawChart(demo);
        EXPECT_TRUE(ShowsHalfChart(con, demo.State.Bars)) << "seed " << seed;
        EXPECT_EQ(con.ShownRow(HalfChartRows + 1), "") << "nothing under the chart";
    }
}

// The rows as text, and where two colours meet: the dark one is the
// background, so that a terminal of 8 colours keeps both halves apart.
TEST(HalfChart, RowsAsText) {
    std::vector<int> lengths(45, 0), colours(45, 1);
    auto set = [&](int bar, int len, int colour) {
        lengths[static_cast<std::size_t>(bar - 1)] = len;
        colours[static_cast<std::size_t>(bar - 1)] = colour;
    };
    for (int bar = 1; bar <= 45; ++bar) set(bar, 1, 7);
    set(1, 5, 2), set(2, 3, 2);    // one colour: full blocks, then the upper's half
    set(3, 2, 4), set(4, 6, 12);   // dark above bright: the lower half in front
    set(5, 4, 9), set(6, 4, 10);   // both bright: the upper half in front
    set(45, 7, 3);                 // alone on the last row
    MemoryConsole con;
    con.SetWindowRows(24);
    Demo demo{DemoState{}, con};
    demo.State.Bars = MakeBars(lengths, colours);
    DrawChart(demo);
    EXPECT_EQ(con.ShownRow(1), "███▀▀");
    EXPECT_EQ(con.ShownRow(2), "▄▄▄▄▄▄");
    EXPECT_EQ(con.ShownRow(3), "▀▀▀▀");
    EXPECT_EQ(con.ShownRow(4), "█");
    EXPECT_EQ(con.ShownRow(23), "▀▀▀▀▀▀▀");
    EXPECT_EQ((Cell{LowerHalfBlock, 12, 4}), con.ShownScreen().At(1, 2));
    EXPECT_EQ((Cell{LowerHalfBlock, 12, 0}), con.ShownScreen().At(3, 2));
    EXPECT_EQ((Cell{UpperHalfBlock, 9, 10}), con.ShownScreen().At(1, 3));
    EXPECT_EQ(con.Background(), 0) << "the background is black again after the chart";
    EXPECT_EQ(con.Foreground(), 3) << "the last bar's colour, as one bar a row leaves it";
}

// The lines of rows 47 to 50 under the chart: all four in their order from
// four rows on; fewer rows take those shown at the moment, the prompt
// first, then the paused line, the counts and the delay.
TEST(HalfChart, TheLinesUnderTheChartForEachNumberOfRowsLeft) {
    const std::string counts = "Pass 1   Comparisons 0   Exchanges 0";
    const std::string paused = "Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.";
    const std::string delay = "Delay per row: 0 ms";
    const std::string done = "Sort Completed. Press Enter to Continue.";
    struct Case {
        int rows;
        bool at_prompt, paused, counts;
        std::vector<std::string> under;  // rows 24 on
    };
    const Case cases[] = {
        {24, false, false, true, {counts}},
        {24, false, true, true, {paused}},
        {24, true, false, true, {done}},
        {25, false, true, true, {counts, paused}},
        {25, false, true, false, {paused, delay}},
        {25, true, false, true, {done, counts}},
        {26, false, true, true, {counts, paused, delay}},
        {27, false, true, false, {"", "", paused, delay}},
        {30, false, false, true, {"", counts, "", "", "", "", ""}},
        {30, true, false, false, {done, "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows" + (c.at_prompt ? ", at the prompt" : "") +
                     (c.paused ? ", paused" : "") + (c.counts ? ", counts" : ""));
        MemoryConsole con;
        con.SetWindowRows(c.rows);
        Demo demo{DemoState{}, con};
        FillBars(demo);
        demo.State.ShowCounts = c.counts;
        demo.State.Run.Paused = c.paused;
        demo.State.Run.AtPrompt = c.at_prompt;
        ShowCounts(demo);
        if (c.paused) {
            WriteLine(con, PausedRow, paused);
            WriteLine(con, DelayRow, delay);
        }
        if (c.at_prompt) {
            con.MoveCursor(1, PromptRow);
            con.WriteText(done);
        }
        ShowSortRows(demo);
        std::vector<std::string> under;
        for (int row = HalfChartRows + 1; row <= c.rows; ++row) under.push_back(con.ShownRow(row));
        EXPECT_EQ(under, c.under);
    }
}

// A console that keeps what the window showed at the completion prompt
// when the last key of its line was read, and at every key wait of a
// paused sort.
class WindowWatcher : public MemoryConsole {
public:
    using MemoryConsole::MemoryConsole;
    Key ReadKey() override {
        prompt = Window();
        return MemoryConsole::ReadKey();
    }
    Key ReadKeyOf(const KeySet& keys) override {
        paused.push_back(Window());
        return MemoryConsole::ReadKeyOf(keys);
    }
    std::vector<std::string> Window() const {
        std::vector<std::string> rows;
        for (int row = 1; row <= RowsShown(); ++row) rows.push_back(ShownRow(row));
        return rows;
    }
    std::vector<std::string> prompt;
    std::vector<std::vector<std::string>> paused;
};

struct SortedRun {
    bool finished;
    double seconds;
    std::vector<int> pauses;
    std::vector<std::string> prompt;
    std::vector<std::vector<std::string>> paused;
    BarSet bars;
};

struct Resize {
    std::int64_t at;
    int rows;
};

// A Bubble Sort at 1 ms a row on the window as resized, with keys typed.
SortedRun Sorted(int rows, const std::vector<Resize>& resizes, const std::vector<testing::Typed>& keys) {
    WindowWatcher con(5);
    con.SetWindowRows(rows);
    for (const Resize& r : resizes) con.ResizeAt(r.at, r.rows);
    for (const auto& k : keys) con.TypeAt(k.at, k.keys);
    Demo demo{DemoState{}, con};
    FillBars(demo);
    demo.State.DelayMs = 1;
    const bool finished = BubbleSort(demo);
    return {finished, ElapsedSeconds(demo), con.Pauses(), con.prompt, con.paused, demo.State.Bars};
}

// Resized across 50 rows and back, and to the least, while it runs: the
// sort goes on where it was, its pauses and time as in a window left
// alone, and at its prompt the window shows what a window of the last size
// shows from the start.
TEST(HalfChart, AResizeWhileASortRunsRedrawsItInTheOtherLayoutWithNothingLost) {
    const SortedRun alone = Sorted(24, {}, {{0, "\n"}});
    ASSERT_TRUE(alone.finished);
    for (const std::vector<Resize>& resizes :
         {std::vector<Resize>{{1000, 50}, {2000, 30}, {3000, 24}}, std::vector<Resize>{{10, 50}, {5000, 24}},
          std::vector<Resize>{{1500, 49}, {1501, 24}}}) {
        SCOPED_TRACE("first resize at " + std::to_string(resizes[0].at));
        const SortedRun resized = Sorted(50, resizes, {{0, "\n"}});
        ASSERT_TRUE(resized.finished);
        EXPECT_EQ(resized.pauses, alone.pauses);
        EXPECT_EQ(resized.seconds, alone.seconds);
        EXPECT_EQ(resized.prompt, alone.prompt);
    }
    // And the other way, from half height to the chart one bar a row.
    const SortedRun full = Sorted(50, {}, {{0, "\n"}});
    const SortedRun grown = Sorted(24, {{700, 37}, {1800, 50}}, {{0, "\n"}});
    EXPECT_EQ(grown.prompt, full.prompt);
    EXPECT_EQ(grown.seconds, full.seconds);
    ASSERT_EQ(full.prompt.size(), 50u);
    EXPECT_EQ(full.prompt[46], "Sort Completed. Press Enter to Continue.");
}

// Paused, resized, and gone on: the marks and the paused line in the new
// layout while it waits, and the sort as if never paused or resized.
TEST(HalfChart, AResizeWhilePausedRedrawsThePauseInTheOtherLayout) {
    // The counts on from the start, as they are at the end of the other.
    const SortedRun alone = Sorted(50, {}, {{0, "c\n"}});
    const SortedRun paused = Sorted(50, {{2010, 27}, {4010, 50}},
                              {{0, "\n"}, {2000, " "}, {3000, "c"}, {4500, "c"}, {4600, "c"}, {5000, " "}});
    ASSERT_TRUE(paused.finished);
    EXPECT_EQ(paused.seconds, alone.seconds);
    EXPECT_EQ(paused.prompt, alone.prompt);
    EXPECT_EQ(paused.bars, alone.bars);
    // Waiting paused: on 50 rows; on 27, the relayout in the wait and the
    // counts shown after it; on 50 again, the counts hidden and shown.
    ASSERT_EQ(paused.paused.size(), 4u);
    const std::vector<std::string>& half = paused.paused[1];
    ASSERT_EQ(half.size(), 27u);
    EXPECT_EQ(half[23], "");
    EXPECT_TRUE(half[24].starts_with("Pass ")) << half[24];
    EXPECT_EQ(half[25], "Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.");
    EXPECT_EQ(half[26], "Delay per row: 1 ms");
    int marks = 0;
    for (int row = 0; row < HalfChartRows; ++row) marks += half[static_cast<std::size_t>(row)].find("◄") != std::string::npos;
    EXPECT_GE(marks, 1);
    EXPECT_LE(marks, 2);
    const std::vector<std::string>& full = paused.paused[3];
    ASSERT_EQ(full.size(), 50u);
    EXPECT_EQ(full[48], half[25]);
    EXPECT_TRUE(full[47].starts_with("Pass ")) << full[47];
}

// On 24 rows the one line under the chart follows what happens, with no
// resize to redraw it: the counts once c shows them as the sort runs, the
// paused line while paused, and the counts again once it goes on.
TEST(HalfChart, TheLineUnderTheChartFollowsTheCountsAndThePause) {
    class Watcher final : public WindowWatcher {
    public:
        using WindowWatcher::WindowWatcher;
        int PauseMs(int ms, const KeySet& wake_on) override {
            if (next < at.size() && NowMs() >= at[next]) {
                ++next;
                running.push_back(Window().back());
            }
            return WindowWatcher::PauseMs(ms, wake_on);
        }
        std::vector<std::int64_t> at{500, 1500, 3500};
        std::size_t next = 0;
        std::vector<std::string> running;  // the last row at each of `at`
    };
    Watcher con(5);
    con.SetWindowRows(24);
    for (const testing::Typed& k : {testing::Typed{0, "\n"}, {1000, "c"}, {2000, " "}, {3000, " "}})
        con.TypeAt(k.at, k.keys);
    Demo demo{DemoState{}, con};
    FillBars(demo);
    demo.State.DelayMs = 1;
    ASSERT_TRUE(BubbleSort(demo));
    ASSERT_EQ(con.running.size(), 3u);
    EXPECT_EQ(con.running[0], "") << "nothing under the chart before c";
    EXPECT_TRUE(con.running[1].starts_with("Pass ")) << con.running[1];
    ASSERT_EQ(con.paused.size(), 1u);
    EXPECT_EQ(con.paused[0].back(), "Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.");
    EXPECT_TRUE(con.running[2].starts_with("Pass ")) << con.running[2];
}

// At the completion prompt the typed line stays where it is: the prompt
// and what was typed after it are on the window in either layout.
TEST(HalfChart, AResizeAtTheCompletionPromptKeepsWhatWasTyped) {
    WindowWatcher con(5);
    con.SetWindowRows(50);
    Demo demo{DemoState{}, con};
    FillBars(demo);
    con.Type("xy");
    con.ResizeAt(1, 24);
    con.TypeAt(2, "z\n");
    ASSERT_TRUE(BubbleSort(demo));
    ASSERT_EQ(con.prompt.size(), 24u);
    EXPECT_EQ(con.prompt[23], "Sort Completed. Press Enter to Continue.xyz");
    EXPECT_TRUE(ShowsHalfChart(con, demo.State.Bars)) << "the chart drawn again at half height";
}

}  // namespace
}  // namespace sortdemo
