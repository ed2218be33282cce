#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "demo/bars.h"
#include "demo/sorts.h"
#include "test_support.h"

namespace sortdemo {
namespace {

using testing::Ascending;
using testing::AsVector;
using testing::ChartRecorder;
using testing::Descending;
using testing::Inversions;
using testing::MakeBars;

struct SortRun {
    std::vector<std::vector<Bar>> charts;  // every drawing, in order
    std::vector<Bar> result;
    std::vector<MemoryConsole::Tone> tones;
    std::string prompt_row;
    int prompt_colour = -1;
};

using SortMethod = bool (*)(Demo&);

SortRun RunSort(SortMethod sort, const BarSet& bars, bool sound = false) {
    ChartRecorder con;
    Demo demo{DemoState{}, con};
    demo.State.Bars = bars;
    demo.State.SoundOn = sound;
    con.Type("\n");
    EXPECT_TRUE(sort(demo)) << "the sort did not run to its end";
    return SortRun{con.charts, AsVector(demo.State.Bars), con.Tones(), con.Row(47), con.ColourAt(1, 47)};
}

// Consecutive drawings differ by exactly one exchange of neighbours.
bool StepsAreNeighbourExchanges(const std::vector<std::vector<Bar>>& charts) {
    for (std::size_t k = 1; k < charts.size(); ++k) {
        std::vector<std::size_t> diff;
        for (std::size_t i = 0; i < charts[k].size(); ++i)
            if (!(charts[k][i] == charts[k - 1][i])) diff.push_back(i);
        if (diff.size() != 2 || diff[1] != diff[0] + 1) return false;
        if (!(charts[k][diff[0]] == charts[k - 1][diff[1]])) return false;
    }
    return true;
}

bool SortedStably(const std::vector<Bar>& input, const std::vector<Bar>& output) {
    std::vector<Bar> expected = input;
    std::stable_sort(expected.begin(), expected.end(), [](const Bar& a, const Bar& b) { return a.Len < b.Len; });
    return expected == output;
}

TEST(Sorts, FixedSets) {
    std::vector<int> runs;  // runs of equal lengths, each run in its own colours
    std::vector<int> run_colours;
    for (int i = 0; i < 45; ++i) {
        runs.push_back(5 - i / 9);
        run_colours.push_back(i % 9 + 1);
    }
    std::vector<int> equal(45, 33);
    struct Case {
        const char* name;
        BarSet bars;
        long exchanges;
    };
    const Case cases[] = {
        {"descending", MakeBars(Descending()), 990},
        {"ascending", MakeBars(Ascending()), 0},
        {"all equal", MakeBars(equal), 0},
        {"runs of equal lengths", MakeBars(runs, run_colours), Inversions(MakeBars(runs))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SortRun bubble = RunSort(BubbleSort, c.bars);
        const SortRun brute = RunSort(BruteForceBubble, c.bars);
        EXPECT_EQ(static_cast<long>(bubble.charts.size()), c.exchanges + 1);
        EXPECT_EQ(bubble.charts.front(), AsVector(c.bars));
        EXPECT_TRUE(StepsAreNeighbourExchanges(bubble.charts));
        EXPECT_TRUE(SortedStably(AsVector(c.bars), bubble.result));
        EXPECT_EQ(bubble.charts.back(), bubble.result);
        // Same exchanges, same order, then only comparisons.
        EXPECT_EQ(brute.charts, bubble.charts);
        EXPECT_EQ(brute.result, bubble.result);
    }
}

TEST(Sorts, SeededRandomSets) {
    for (std::uint32_t seed : {1u, 2u, 3u, 42u, 1234u}) {
        MemoryConsole source(seed);
        Demo filler{DemoState{}, source};
        FillBars(filler);
        const std::vector<Bar> input = AsVector(filler.State.Bars);
        const long inversions = Inversions(filler.State.Bars);
        for (auto sort : {BubbleSort, BruteForceBubble}) {
            const SortRun run = RunSort(sort, filler.State.Bars, true);
            SCOPED_TRACE(seed);
            EXPECT_TRUE(SortedStably(input, run.result));
            EXPECT_TRUE(std::is_permutation(input.begin(), input.end(), run.result.begin()));
            EXPECT_EQ(static_cast<long>(run.charts.size()), inversions + 1);
            EXPECT_EQ(static_cast<long>(run.tones.size()), inversions);
            EXPECT_TRUE(StepsAreNeighbourExchanges(run.charts));
        }
    }
}

TEST(Sorts, ToneForEveryExchangeIsThatOfTheBarMovingUp) {
    std::vector<int> lengths = Descending();
    const SortRun run = RunSort(BubbleSort, MakeBars(lengths), true);
    ASSERT_EQ(run.tones.size(), 990u);
    // The first pass carries bar 45 down: the bar moving up is 44, 43, ...
    for (std::size_t i = 0; i < 44; ++i) EXPECT_EQ(run.tones[i].hz, 8000 - 110 * (44 - static_cast<int>(i)));
    for (const auto& tone : run.tones) EXPECT_EQ(tone.end_ms - tone.start_ms, 60);
}

TEST(Sorts, AlreadySortedIsOneDrawingAndSilent) {
    for (auto sort : {BubbleSort, BruteForceBubble}) {
        const SortRun run = RunSort(sort, MakeBars(Ascending()), true);
        EXPECT_EQ(run.charts.size(), 1u);
        EXPECT_TRUE(run.tones.empty());
    }
}

TEST(FinishSort, PromptAtRow47InTheColourOfBar45) {
    for (int last_len : {1, 45, 70}) {
        std::vector<int> lengths(45, 1);
        lengths[44] = last_len;
        std::vector<int> colours(45, 2);
        colours[44] = 13;
        const SortRun run = RunSort(BubbleSort, MakeBars(lengths, colours));
        EXPECT_EQ(run.prompt_row, "Sort Completed. Press Enter to Continue.");
        EXPECT_EQ(run.prompt_colour, 13);
    }
}

// A console whose user takes five seconds to press Enter.
class SlowReader : public MemoryConsole {
public:
    Key ReadKey() override {
        Advance(5000);
        return MemoryConsole::ReadKey();
    }
};

TEST(Sorts, TimeCoversDrawingsPausesAndTonesButNotThePrompt) {
    SlowReader con;
    Demo demo{DemoState{}, con};
    con.Advance(39599500);  // the clock a while on from its start
    std::vector<int> lengths = Descending();
    std::swap(lengths[0], lengths[44]);  // a few exchanges
    std::sort(lengths.begin() + 1, lengths.end() - 1);
    demo.State.Bars = MakeBars(lengths);
    demo.State.SoundOn = true;
    demo.State.DelayMs = 2;
    con.Type("\n");
    BubbleSort(demo);
    const auto exchanges = static_cast<double>(Inversions(MakeBars(lengths)));
    const double expected = (exchanges + 1) * 45 * 0.002 + exchanges * 0.060;
    EXPECT_NEAR(ElapsedSeconds(demo), expected, 0.0101);
    EXPECT_EQ(demo.State.StartTime, std::chrono::milliseconds(39599500));
}

// Esc pressed during a sort, on its own: the sort stops there and then, in
// the middle of a drawing's pause or of a tone, with the tone off, no end
// time and no completion prompt.  The keys typed before the Esc go with it;
// those after it stay for the menu.
TEST(Sorts, EscStopsTheSortAtOnce) {
    struct Case {
        const char* name;
        bool sound;
        int delay;
        std::int64_t esc_at;  // fake-clock ms; -1: typed before the sort began
        std::size_t charts;   // drawings finished before the Esc
    };
    const Case cases[] = {
        // No pauses at all: the first drawing looks for Esc when it is done.
        {"typed ahead, no sound, no delay", false, 0, -1, 1},
        // 45 rows of 20 ms each: 10 ms into the sixth row of the second chart.
        {"during a row's pause", false, 20, 900 + 5 * 20 + 10, 1},
        // Tones of 60 ms from 0 on: half way through the second.
        {"during a tone", true, 0, 90, 2},
        // The first chart takes 45 x 5 ms, then a tone from 225 to 285 ms.
        {"during a tone between pauses", true, 5, 250, 1},
    };
    for (SortMethod sort : {BubbleSort, BruteForceBubble}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sort == BubbleSort ? ", Bubble Sort" : ", Brute Force Bubble"));
            ChartRecorder con;
            Demo demo{DemoState{}, con};
            demo.State.Bars = MakeBars(Descending());
            demo.State.SoundOn = c.sound;
            demo.State.DelayMs = static_cast<std::int16_t>(c.delay);
            if (c.esc_at < 0) {
                con.Type("x\x1b" "0\n");
            } else {
                con.TypeAt(c.esc_at - 1, "x");
                con.TypeAt(c.esc_at, "\x1b" "0\n");
            }

            EXPECT_FALSE(sort(demo));
            EXPECT_EQ(con.NowMs(), std::max<std::int64_t>(c.esc_at, 0));
            EXPECT_EQ(con.charts.size(), c.charts);
            for (const auto& tone : con.Tones()) EXPECT_GE(tone.end_ms, 0) << "a tone left on";
            if (c.sound) {
                ASSERT_FALSE(con.Tones().empty());
                EXPECT_EQ(con.Tones().back().end_ms, c.esc_at);
            }
            EXPECT_EQ(demo.State.EndTime, RunTime{});
            EXPECT_EQ(con.Row(47), "");
            EXPECT_EQ(con.KeysLeft(), 2u) << "the 0 and Enter typed after the Esc";
        }
    }
}

// An Esc that starts a key sequence is part of that key: the sort goes on,
// and the keys typed during it, the arrow among them, are type-ahead for the
// completion prompt.
TEST(Sorts, AnArrowKeyDoesNotStopTheSort) {
    for (SortMethod sort : {BubbleSort, BruteForceBubble}) {
        ChartRecorder con;
        Demo demo{DemoState{}, con};
        demo.State.Bars = MakeBars(Descending());
        demo.State.DelayMs = 1;
        con.TypeAt(100, "\x1b[A");
        con.TypeAt(200, "ok\x1bOB\n");
        EXPECT_TRUE(sort(demo));
        EXPECT_EQ(con.charts.size(), 991u);
        EXPECT_GT(con.NowMs(), 200);
        EXPECT_EQ(con.Row(47), "Sort Completed. Press Enter to Continue.ok");
        EXPECT_EQ(con.KeysLeft(), 0u);
    }
}

// Each reading counts in the hundredth it falls in, however long the sort.
TEST(ElapsedSeconds, CountsHundredthsPastADay) {
    using std::chrono::milliseconds;
    using namespace std::chrono_literals;
    struct Case {
        RunTime start, end;
        double seconds;
    };
    const Case cases[] = {
        {0ms, 3290ms, 3.29},
        {milliseconds(60999), 61s, 0.01},         // the next hundredth
        {milliseconds(3301), milliseconds(3309), 0.0},  // the same hundredth
        {milliseconds(3309), milliseconds(3311), 0.01},
        {9h + 59min + 58500ms, 10h + 1s, 2.5},
        {2h, 27h, 90000.0},                         // longer than a day
        {23h + 59min + 59s, 25h + 500ms, 3600.0 + 1.5},
        {7ms, 7ms, 0.0},
    };
    for (const Case& c : cases) {
        MemoryConsole con;
        Demo demo{DemoState{}, con};
        demo.State.StartTime = c.start;
        demo.State.EndTime = c.end;
        EXPECT_NEAR(ElapsedSeconds(demo), c.seconds, 1e-9);
    }
}

// A sort that runs longer than a day, from a clock already past one, is
// timed in full: 991 charts of 45 rows at 2 s a row, 24.8 hours.
TEST(Sorts, ASortLongerThanADayIsTimedInFull) {
    using namespace std::chrono_literals;
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    con.Advance(std::chrono::duration_cast<std::chrono::milliseconds>(25h).count());
    demo.State.Bars = MakeBars(Descending());
    demo.State.DelayMs = 2000;
    con.Type("\n");
    ASSERT_TRUE(BubbleSort(demo));
    EXPECT_EQ(demo.State.StartTime, RunTime(25h));
    EXPECT_DOUBLE_EQ(ElapsedSeconds(demo), 991 * 45 * 2.0);
}

}  // namespace
}  // namespace sortdemo
