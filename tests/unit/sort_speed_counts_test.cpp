#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sort_player.h"

namespace sortdemo {
namespace {

using namespace testing;

TEST(SortControls, TheDelayLadder) {
    const struct {
        int from, shorter, longer;
    } cases[] = {
        {0, 0, 1},     {1, 0, 2},     {2, 1, 5},       {5, 2, 10},      {10, 5, 20},   {20, 10, 50},
        {50, 20, 100}, {100, 50, 200}, {200, 100, 500}, {500, 200, 500}, {3, 2, 5},     {7, 5, 10},
        {499, 200, 500}, {501, 500, 501}, {32767, 500, 32767}, {-1, -1, 1}, {-32768, -32768, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShorterDelay(c.from), c.shorter) << c.from;
        EXPECT_EQ(LongerDelay(c.from), c.longer) << c.from;
    }
}

// + and - while the sort runs: the row's pause under way becomes as long as
// the new delay would have made it, and every row after waits the new one.
TEST(SortControls, ASpeedKeyTakesEffectInTheRowUnderWay) {
    const struct {
        const char* keys;
        std::int64_t at;
        int delay;
        std::int64_t first_chart_ms;  // when the first chart is done
    } cases[] = {
        // 30 ms into row 1's 100: 20 ms more, then 44 rows of 50.
        {"+", 30, 50, 50 + 44 * 50},
        {"++", 30, 20, 30 + 44 * 20},  // the row's pause was over already
        {"-", 30, 200, 200 + 44 * 200},
        {"+-", 30, 100, 100 + 44 * 100},
        // In row 3's pause (200 to 300 ms).
        {"+", 260, 50, 260 + 42 * 50},
        // Faster past the time gone, then slower again: as long as 50 ms
        // would have made it, 20 ms more.
        {"++-", 30, 50, 50 + 44 * 50},
        // Down to none at the row's start, then back to 1 ms.
        {"+++++++-", 0, 1, 1 + 44 * 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " at " + std::to_string(c.at));
        ChartRecorder con;
        Demo demo{DemoState{}, con};
        demo.State.Bars = MakeBars(Ascending());  // sorted: one chart
        demo.State.DelayMs = 100;
        con.TypeAt(c.at, c.keys);
        con.TypeAt(c.at, "\n");
        ASSERT_TRUE(BubbleSort(demo));
        EXPECT_EQ(demo.State.DelayMs, c.delay);
        EXPECT_EQ(con.NowMs(), c.first_chart_ms);
    }
}

// The counts of a run left alone, against what the bars call for: Bubble
// Sort makes 44 comparisons a pass, as many passes as the bar with the most
// longer bars above it needs and one more; Brute Force Bubble 45 passes of
// 44; both make as many exchanges as the bars have inversions.  Shown, the
// counts line holds them at the completion prompt.
TEST(SortControls, CountsOfARunAgainstTheBars) {
    const std::vector<int> equal(45, 9);
    std::vector<std::pair<std::string, BarSet>> sets = {
        {"descending", MakeBars(Descending())}, {"ascending", MakeBars(Ascending())}, {"all equal", MakeBars(equal)}};
    for (std::uint32_t seed : {1u, 2u, 3u, 42u, 1234u}) {
        MemoryConsole source(seed);
        Demo filler{DemoState{}, source};
        FillBars(filler);
        sets.emplace_back("seed " + std::to_string(seed), filler.State.Bars);
    }
    for (const auto& [name, bars] : sets) {
        for (const Method& m : Methods) {
            SCOPED_TRACE(name + ", " + m.name);
            const int passes = m.method == SortMethod::Bubble ? BubblePasses(bars) : 45;
            const SortCounts expected{passes, 44L * passes, Inversions(bars)};
            const Played run = Play(m.sort, bars, {false, 0}, {{-1, "\n"}}, true);
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.state.Run.At.Counts, expected);
            EXPECT_TRUE(run.state.Run.At.Done) << "the run does not say it has ended";
            EXPECT_EQ(run.counts_row, CountsLine(expected.Pass, expected.Comparisons, expected.Exchanges));
            EXPECT_EQ(run.prompt_row, "Sort Completed. Press Enter to Continue.");
        }
    }
}

// The counts line at the first row's pause from `from_ms` on, and the
// counts it should give then.
class CountsWatcher final : public PauseWatcher {
public:
    int PauseMs(int ms, const KeySet& wake_on) override {
        if (NowMs() >= from_ms && !seen) {
            seen = Row(CountsRow);
            then = state->Run.At.Counts;
        }
        return PauseWatcher::PauseMs(ms, wake_on);
    }
    std::int64_t from_ms = 0;
    std::optional<std::string> seen;
    SortCounts then;
};

// c shows the counts as the sort runs, at once, and again hides them; once
// shown they stay for the sorts after.  The prompt keeps the colour of bar
// 45.
TEST(SortControls, CountsShownAndHiddenWhileRunning) {
    CountsWatcher con;
    Demo demo{DemoState{}, con};
    con.state = &demo.State;
    demo.State.Bars = MakeBars(Descending());
    demo.State.DelayMs = 1;
    con.TypeAt(100, "c");
    con.from_ms = 101;
    con.TypeAt(200, "\n");
    ASSERT_TRUE(BubbleSort(demo));
    ASSERT_TRUE(con.seen.has_value());
    EXPECT_EQ(*con.seen, CountsLine(con.then.Pass, con.then.Comparisons, con.then.Exchanges))
        << "shown in the rows' pauses after c, not only from the next exchange on";
    EXPECT_TRUE(demo.State.ShowCounts);
    EXPECT_EQ(con.Row(CountsRow), "Pass 45   Comparisons 1980   Exchanges 990");
    EXPECT_EQ(con.ColourAt(1, 47), demo.State.Bars[45].Color);
    EXPECT_EQ(con.ColourAt(1, CountsRow), ControlsColour);

    // The next sort: shown from its start, until c hides them.
    con.ClearScreen();
    demo.State.Bars = MakeBars(Descending());
    con.TypeAt(con.NowMs() + 100, "c\n");
    ASSERT_TRUE(BruteForceBubble(demo));
    EXPECT_FALSE(demo.State.ShowCounts);
    EXPECT_EQ(con.Row(CountsRow), "");
}

// At each exchange's tone the counts line already has the exchange, as the
// sort runs and as it steps while paused.
TEST(SortControls, TheCountsLineHasEachExchangeByItsTone) {
    class ToneWatcher final : public PauseWatcher {
    public:
        void ToneOn(int hz) override {
            lines.push_back(Row(CountsRow));
            const SortCounts& c = state->Run.At.Counts;
            wanted.push_back(CountsLine(c.Pass, c.Comparisons, c.Exchanges));
            PauseWatcher::ToneOn(hz);
        }
        std::vector<std::string> lines, wanted;
    };
    ToneWatcher con;
    Demo demo{DemoState{}, con};
    con.state = &demo.State;
    demo.State.Bars = MakeBars(Descending());
    demo.State.SoundOn = true;
    demo.State.ShowCounts = true;
    // Paused in the second tone, two steps on and one back, and on to the end.
    for (const Typed& t : {Typed{90, " "}, Typed{1000, "n"}, Typed{2000, "n"}, Typed{3000, "b"}, Typed{4000, " \n"}})
        con.TypeAt(t.at, t.keys);
    ASSERT_TRUE(BubbleSort(demo));
    ASSERT_GT(con.lines.size(), 990u);
    const auto wrong = std::mismatch(con.lines.begin(), con.lines.end(), con.wanted.begin());
    EXPECT_TRUE(wrong.first == con.lines.end()) << "tone " << (wrong.first - con.lines.begin()) << ": '"
                                                << *wrong.first << "', not '" << *wrong.second << "'";
}

// A delay below 0 is none, as 0 is: the speed keys make from it what they
// make from 0, in the same time, and say so.
TEST(SortControls, ASpeedKeyTakesADelayBelowZeroAsNone) {
    const struct {
        std::string keys;
        std::vector<std::string> said;
    } cases[] = {
        {"+", {"Delay per row: 0 ms."}},
        {"-", {"Delay per row: 1 ms."}},
        {"+-", {"Delay per row: 0 ms.", "Delay per row: 1 ms."}},
        {"-+", {"Delay per row: 1 ms.", "Delay per row: 0 ms."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Sorted bars: one chart, after which the keys typed ahead are taken.
        const Played none = Play(BubbleSort, MakeBars(Ascending()), {false, 0}, {{-1, c.keys + "\n"}});
        const Played below = Play(BubbleSort, MakeBars(Ascending()), {false, -5}, {{-1, c.keys + "\n"}});
        EXPECT_EQ(none.announced, c.said);
        EXPECT_EQ(below.announced, c.said);
        EXPECT_EQ(below.state.EndTime - below.state.StartTime, none.state.EndTime - none.state.StartTime);
        EXPECT_EQ(std::max<int>(below.state.DelayMs, 0), none.state.DelayMs);
    }
}

// The keys that control a sort are the sort's: they are not left for the
// completion prompt; every other key typed meanwhile is.
TEST(SortControls, ControlKeysAreNotTypedAhead) {
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        const Played run = Play(m.sort, MakeBars(Descending()), {false, 1},
                                {{100, "o+k-x\x1b[A"}, {300, "cc"}, {400, " y"}, {500, "p\n"}});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.state.DelayMs, 1) << "one step shorter, one longer";
        EXPECT_EQ(run.prompt_row, "Sort Completed. Press Enter to Continue.okxy");
        EXPECT_EQ(run.counts_row, "");
        EXPECT_EQ(run.keys_left, 0u);
    }
}

}  // namespace
}  // namespace sortdemo
