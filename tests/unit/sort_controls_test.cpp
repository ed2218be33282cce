#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "demo/bars.h"
#include "demo/sort_controls.h"
#include "demo/sorts.h"
#include "test_support.h"

namespace sortdemo {
namespace {

using testing::AsVector;
using testing::ChartOnScreen;
using testing::ChartRecorder;
using testing::Descending;
using testing::MakeBars;

using SortProc = bool (*)(Demo&);

// What the screen and the run showed each time a paused sort waited for a
// key.
struct PausedView {
    std::vector<Bar> chart;
    std::string counts_row, paused_row, delay_row;
    std::vector<std::pair<int, int>> marks;  // (column, row) of every mark
    SortPoint at;
    int delay = 0;
    bool clock_held = false;
    std::int64_t now_ms = 0;
    std::size_t charts = 0;  // drawings so far
    std::string announced;
};

class PauseWatcher : public ChartRecorder {
public:
    Key ReadControlKey() override {
        PausedView view{ChartOnScreen(*this), Row(CountsRow), Row(PausedRow), Row(DelayRow), Marks(),
                        state->Run.At, state->DelayMs, ClockHeld(), NowMs(), charts.size(),
                        Announcements().empty() ? "" : Announcements().back()};
        views.push_back(view);
        return ChartRecorder::ReadControlKey();
    }
    std::vector<std::pair<int, int>> Marks() const {
        std::vector<std::pair<int, int>> marks;
        for (int row = 1; row <= Rows; ++row)
            for (int col = 1; col <= Columns; ++col)
                if (Screen().At(col, row).code == CompareMark) marks.emplace_back(col, row);
        return marks;
    }

    const DemoState* state = nullptr;
    std::vector<PausedView> views;
};

struct Setting {
    bool sound = false;
    int delay = 0;
};

// Keys typed at a time on the fake clock; -1 typed before the sort.
struct Typed {
    std::int64_t at;
    std::string keys;
};

struct Played {
    bool finished = false;
    std::vector<std::vector<Bar>> charts;
    std::vector<MemoryConsole::Tone> tones;
    std::vector<PausedView> views;
    DemoState state;
    std::string prompt_row, counts_row;
    std::vector<std::pair<int, int>> marks_left;
    bool clock_held = false;
    std::size_t keys_left = 0;
};

Played Play(SortProc sort, const BarSet& bars, Setting setting, const std::vector<Typed>& keys,
            bool show_counts = false) {
    PauseWatcher con;
    Demo demo{DemoState{}, con};
    con.state = &demo.State;
    demo.State.Bars = bars;
    demo.State.SoundOn = setting.sound;
    demo.State.DelayMs = static_cast<std::int16_t>(setting.delay);
    demo.State.ShowCounts = show_counts;
    for (const Typed& t : keys) {
        if (t.at < 0) con.Type(t.keys);
        else con.TypeAt(t.at, t.keys);
    }
    Played out;
    out.finished = sort(demo);
    out.charts = con.charts;
    out.tones = con.Tones();
    out.views = con.views;
    out.state = demo.State;
    out.prompt_row = con.Row(47);
    out.counts_row = con.Row(CountsRow);
    out.marks_left = con.Marks();
    out.clock_held = con.ClockHeld();
    out.keys_left = con.KeysLeft();
    return out;
}

// The charts without the repeats that pausing and stepping draw.
std::vector<std::vector<Bar>> Distinct(std::vector<std::vector<Bar>> charts) {
    charts.erase(std::unique(charts.begin(), charts.end()), charts.end());
    return charts;
}

// Where the run stood after each exchange, the start first, as a run left
// alone makes them.
std::vector<SortPoint> Points(SortMethod method, BarSet bars) {
    SortRun run;
    StartRun(run, method);
    std::vector<SortPoint> points{run.At};
    while (const int pair = NextExchange(run, bars)) {
        std::swap(bars[pair], bars[pair + 1]);
        points.push_back(run.At);
    }
    return points;
}

long Inversions(const BarSet& bars) {
    long n = 0;
    for (int i = 1; i <= BarCount; ++i)
        for (int j = i + 1; j <= BarCount; ++j) n += bars[j].Len < bars[i].Len;
    return n;
}

// The passes Bubble Sort needs: each pass moves every bar up by at most one
// row past a longer one, so as many passes with exchanges as the most
// longer bars any bar has above it, and one pass more to find nothing.
int BubblePasses(const BarSet& bars) {
    int most = 0;
    for (int i = 1; i <= BarCount; ++i) {
        int above = 0;
        for (int j = 1; j < i; ++j) above += bars[j].Len > bars[i].Len;
        most = std::max(most, above);
    }
    return most + 1;
}

const char PausedLine[] = "Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.";

// Where a sort can be when it is paused: in a row's pause of the first
// chart, in an exchange's tone, in a row's pause of a later chart, or (no
// sound, no delay) at the end of the first chart, the key typed before the
// sort.  Descending bars (45 to 1): exchange k moves bar k + 1 up in the
// first pass, so the pair last compared is k and k + 1.
struct PausePoint {
    const char* name;
    Setting setting;
    std::int64_t at;
    long exchanges;  // made when the pause comes
};
const PausePoint PausePoints[] = {
    // Rows of 2 ms: 11 ms in is half way through row 6's pause.
    {"a row's pause of the first chart", {false, 2}, 11, 0},
    // Tones of 60 ms, the first from 0 on: the middle of the second.
    {"a tone", {true, 0}, 90, 2},
    // A chart of 45 ms, then 60 ms of tone and a chart, twice: row 20 of
    // the chart after the second exchange.
    {"a row's pause of a later chart", {true, 1}, 230, 2},
    {"the end of a chart, typed ahead", {false, 0}, -1, 0},
};

constexpr std::int64_t PauseLength = 5000;

struct Method {
    const char* name;
    SortProc sort;
    SortMethod method;
};
const Method Methods[] = {{"Bubble Sort", BubbleSort, SortMethod::Bubble},
                          {"Brute Force Bubble", BruteForceBubble, SortMethod::BruteForce}};

// Paused and gone on, a sort is the same sort: the same charts, the tones
// as long in all, and the same time; while paused the chart stands, no tone
// sounds, the clock is held, and row 49 names the keys.
TEST(SortControls, PauseAndGoOnChangeNothingButTheTimeTaken) {
    const BarSet bars = MakeBars(Descending());
    for (const Method& m : Methods) {
        for (const PausePoint& p : PausePoints) {
            for (const auto& [pause, go_on] : {std::pair{" ", "p"}, std::pair{"p", " "}}) {
                SCOPED_TRACE(std::string(m.name) + ", paused in " + p.name + " by '" + pause + "'");
                const Played alone = Play(m.sort, bars, p.setting, {{-1, "\n"}});
                const std::int64_t at = std::max<std::int64_t>(p.at, 0);
                const Played paused =
                    Play(m.sort, bars, p.setting, {{p.at, pause}, {at + PauseLength, std::string(go_on) + "\n"}});

                ASSERT_TRUE(paused.finished);
                ASSERT_EQ(paused.views.size(), 1u);
                const PausedView& view = paused.views[0];
                EXPECT_EQ(view.at.Counts.Exchanges, p.exchanges);
                EXPECT_EQ(view.chart, alone.charts[static_cast<std::size_t>(p.exchanges)]);
                EXPECT_EQ(view.paused_row, PausedLine);
                EXPECT_EQ(view.delay_row, "Delay per row: " + std::to_string(p.setting.delay) + " ms");
                EXPECT_EQ(view.counts_row, "") << "the counts show only when asked for";
                EXPECT_TRUE(view.clock_held);
                const int pair = view.at.LastCompared;
                if (p.exchanges == 0) {
                    EXPECT_TRUE(view.marks.empty());
                    EXPECT_EQ(view.announced, "Paused in pass 1, before the first comparison.");
                } else {
                    EXPECT_EQ(pair, p.exchanges);
                    // Bars of 45 down to 1: the longest, 45, ends in column 45.
                    EXPECT_EQ(view.marks, (std::vector<std::pair<int, int>>{{47, pair}, {47, pair + 1}}));
                    EXPECT_EQ(view.announced, "Paused in pass 1. Bars " + std::to_string(pair) + " and " +
                                                  std::to_string(pair + 1) + " were compared last: " +
                                                  std::to_string(view.chart[static_cast<std::size_t>(pair - 1)].Len) +
                                                  " and 45 cells long.");
                }

                // The same sort, in the same time.
                EXPECT_EQ(Distinct(paused.charts), alone.charts);
                EXPECT_EQ(paused.state.Bars, alone.state.Bars);
                EXPECT_EQ(paused.state.StartTime, alone.state.StartTime);
                EXPECT_EQ(paused.state.EndTime, alone.state.EndTime);
                EXPECT_FALSE(paused.clock_held);
                EXPECT_EQ(paused.prompt_row, "Sort Completed. Press Enter to Continue.");
                EXPECT_EQ(paused.counts_row, "");
                EXPECT_TRUE(paused.marks_left.empty());

                // Silent while paused; every exchange's tone as long as ever.
                std::int64_t on = 0, alone_on = 0;
                for (const auto& tone : paused.tones) {
                    on += tone.end_ms - tone.start_ms;
                    EXPECT_TRUE(tone.end_ms <= view.now_ms || tone.start_ms >= view.now_ms + PauseLength)
                        << "a tone from " << tone.start_ms << " to " << tone.end_ms;
                }
                for (const auto& tone : alone.tones) alone_on += tone.end_ms - tone.start_ms;
                EXPECT_EQ(on, alone_on);
                if (p.setting.sound && p.at > 0 && p.exchanges > 0 && p.setting.delay == 0) {
                    // The tone cut by the pause sounds its rest afterwards.
                    const auto k = static_cast<std::size_t>(p.exchanges - 1);
                    ASSERT_EQ(paused.tones.size(), alone.tones.size() + 1);
                    EXPECT_EQ(paused.tones[k], (MemoryConsole::Tone{alone.tones[k].hz, alone.tones[k].start_ms, p.at}));
                    EXPECT_EQ(paused.tones[k + 1], (MemoryConsole::Tone{alone.tones[k].hz, p.at + PauseLength,
                                                                        alone.tones[k].end_ms + PauseLength}));
                }
            }
        }
    }
}

// While paused, each key that controls the sort, wherever the sort was
// paused: a step makes exactly one exchange, forward or back (none before
// the first), and draws it with its tone; the speed and counts keys change
// what they say and leave the sort paused; Esc stops it.  Going on, the
// sort makes the exchanges it would have made from there.
TEST(SortControls, EveryKeyWhilePaused) {
    enum class Then { StepOn, StepBack, Faster, Slower, Counts, Stop };
    const struct {
        const char* keys;
        Then then;
    } events[] = {{"n", Then::StepOn},   {"\x1b[C", Then::StepOn}, {"b", Then::StepBack}, {"\x1b[D", Then::StepBack},
                  {"+", Then::Faster},   {"-", Then::Slower},      {"c", Then::Counts},   {"\x1b", Then::Stop}};
    const BarSet bars = MakeBars(Descending());
    for (const Method& m : Methods) {
        const std::vector<SortPoint> points = Points(m.method, bars);
        for (const PausePoint& p : PausePoints) {
            const Played alone = Play(m.sort, bars, p.setting, {{-1, "\n"}});
            for (const auto& event : events) {
                SCOPED_TRACE(std::string(m.name) + ", paused in " + p.name + ", then '" + event.keys + "'");
                const std::int64_t at = std::max<std::int64_t>(p.at, 0);
                const Played run = Play(m.sort, bars, p.setting,
                                        {{p.at, " "}, {at + 1000, event.keys}, {at + 2000, " \n"}});
                const long k = p.exchanges;
                if (event.then == Then::Stop) {
                    EXPECT_FALSE(run.finished);
                    EXPECT_EQ(run.views.size(), 1u);
                    EXPECT_FALSE(run.clock_held);
                    EXPECT_EQ(run.state.EndTime, TimeStamp{});
                    for (const auto& tone : run.tones) EXPECT_GE(tone.end_ms, 0) << "a tone left on";
                    continue;
                }
                ASSERT_TRUE(run.finished);
                ASSERT_EQ(run.views.size(), 2u);
                const PausedView& before = run.views[0];
                const PausedView& after = run.views[1];
                ASSERT_EQ(before.at.Counts.Exchanges, k);
                EXPECT_EQ(after.paused_row, PausedLine);
                EXPECT_TRUE(after.clock_held);
                long shown = k;
                switch (event.then) {
                    case Then::StepOn: shown = k + 1; break;
                    case Then::StepBack: shown = std::max(k - 1, 0L); break;
                    case Then::Faster:
                        EXPECT_EQ(after.delay, ShorterDelay(p.setting.delay));
                        EXPECT_EQ(after.delay_row, "Delay per row: " + std::to_string(after.delay) + " ms");
                        break;
                    case Then::Slower:
                        EXPECT_EQ(after.delay, LongerDelay(p.setting.delay));
                        EXPECT_EQ(after.delay_row, "Delay per row: " + std::to_string(after.delay) + " ms");
                        break;
                    case Then::Counts:
                        EXPECT_EQ(after.counts_row, "Pass 1   Comparisons " +
                                                        std::to_string(after.at.Counts.Comparisons) +
                                                        "   Exchanges " + std::to_string(k));
                        break;
                    case Then::Stop: break;
                }
                const auto j = static_cast<std::size_t>(shown);
                EXPECT_EQ(after.at, points[j]);
                EXPECT_EQ(after.chart, alone.charts[j]);
                EXPECT_EQ(run.charts[after.charts - 1], after.chart) << "the chart shown is the last one drawn";
                if (shown == k) {
                    EXPECT_EQ(after.charts, before.charts) << "nothing was drawn";
                }
                if (points[j].LastCompared == 0) {
                    EXPECT_TRUE(after.marks.empty());
                } else {
                    const int pair = points[j].LastCompared;
                    EXPECT_EQ(after.marks, (std::vector<std::pair<int, int>>{{47, pair}, {47, pair + 1}}));
                }
                if (p.setting.sound && shown != k) {
                    // The step's own tone: that of the bar now at the upper
                    // row of its pair, sounding 60 ms while the clock is held.
                    const int pair = shown > k ? points[j].LastCompared : points[j + 1].LastCompared;
                    const auto tone = std::find_if(run.tones.begin(), run.tones.end(), [&](const auto& t) {
                        return t.start_ms == before.now_ms + 1000;
                    });
                    ASSERT_NE(tone, run.tones.end());
                    EXPECT_EQ(tone->hz, 8000 - 110 * after.chart[static_cast<std::size_t>(pair - 1)].Len);
                    EXPECT_EQ(tone->end_ms - tone->start_ms, 60);
                }
                // Going on, the sort goes from the chart shown to its end as
                // it would have without the pause.
                std::vector<std::vector<Bar>> tail(run.charts.begin() + static_cast<long>(after.charts) - 1,
                                                   run.charts.end());
                EXPECT_EQ(Distinct(tail), std::vector<std::vector<Bar>>(alone.charts.begin() + static_cast<long>(j),
                                                                        alone.charts.end()));
                const SortCounts& totals = alone.state.Run.At.Counts;
                EXPECT_EQ(run.state.Run.At.Counts, totals);
                EXPECT_TRUE(run.marks_left.empty());
                EXPECT_EQ(run.counts_row, event.then == Then::Counts
                                              ? "Pass " + std::to_string(totals.Pass) + "   Comparisons " +
                                                    std::to_string(totals.Comparisons) + "   Exchanges 990"
                                              : "");
            }
        }
    }
}

// Back to the start and no further, forward again, and the same exchanges
// from there to the end.
TEST(SortControls, StepBackToTheStartThenOnMakesTheSameExchanges) {
    const BarSet bars = MakeBars(Descending());
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        const Played alone = Play(m.sort, bars, {true, 0}, {{-1, "\n"}});
        // Paused in the fourth tone: four exchanges made, the fourth's
        // chart finished at once.
        const Played run = Play(m.sort, bars, {true, 0}, {{200, " "}, {1000, "bbbbb"}, {2000, "\x1b[Cn\x1b[C"},
                                                          {3000, "\x1b[D"}, {4000, " \n"}});
        ASSERT_TRUE(run.finished);
        std::vector<long> exchanges;
        for (const PausedView& view : run.views) {
            exchanges.push_back(view.at.Counts.Exchanges);
            EXPECT_EQ(view.chart, alone.charts[static_cast<std::size_t>(view.at.Counts.Exchanges)]);
        }
        EXPECT_EQ(exchanges, (std::vector<long>{4, 3, 2, 1, 0, 0, 1, 2, 3, 2}));
        // The two steps back past the start drew nothing and sounded nothing.
        EXPECT_EQ(run.views[5].charts, run.views[4].charts);
        EXPECT_EQ(run.views[6].charts, run.views[5].charts + 1);
        // A tone a step, and the third and fourth exchanges' made again.
        EXPECT_EQ(run.tones.size(), alone.tones.size() + 4 + 3 + 1 + 2);
        std::vector<std::vector<Bar>> tail(run.charts.begin() + static_cast<long>(run.views.back().charts) - 1,
                                           run.charts.end());
        EXPECT_EQ(Distinct(tail), std::vector<std::vector<Bar>>(alone.charts.begin() + 2, alone.charts.end()));
        EXPECT_EQ(run.state.Bars, alone.state.Bars);
    }
}

// A step key while the sort runs pauses it and makes the step at once.
TEST(SortControls, AStepKeyWhileRunningPausesAndSteps) {
    const BarSet bars = MakeBars(Descending());
    const Played alone = Play(BubbleSort, bars, {true, 0}, {{-1, "\n"}});
    for (const auto& [keys, shown] : {std::pair{"n", 3L}, std::pair{"\x1b[C", 3L}, std::pair{"b", 1L},
                                      std::pair{"\x1b[D", 1L}}) {
        SCOPED_TRACE(keys);
        // In the second tone.
        const Played run = Play(BubbleSort, bars, {true, 0}, {{90, keys}, {1000, " \n"}});
        ASSERT_EQ(run.views.size(), 1u);
        EXPECT_EQ(run.views[0].at.Counts.Exchanges, shown);
        EXPECT_EQ(run.views[0].chart, alone.charts[static_cast<std::size_t>(shown)]);
        EXPECT_EQ(run.views[0].paused_row, PausedLine);
        EXPECT_EQ(run.state.Bars, alone.state.Bars);
    }
}

// The last step on has no exchange left to make: the sort ends there.
TEST(SortControls, AStepPastTheLastExchangeEndsTheSort) {
    std::vector<int> lengths(45);
    for (int i = 0; i < 45; ++i) lengths[static_cast<std::size_t>(i)] = i + 1;
    std::swap(lengths[0], lengths[1]);  // one exchange
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        const Played run = Play(m.sort, MakeBars(lengths), {false, 0}, {{-1, " nn\n"}}, true);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.views.size(), 2u);
        EXPECT_EQ(run.views[1].at.Counts.Exchanges, 1);
        EXPECT_EQ(run.prompt_row, "Sort Completed. Press Enter to Continue.");
        EXPECT_EQ(run.counts_row, m.method == SortMethod::Bubble ? "Pass 2   Comparisons 88   Exchanges 1"
                                                                 : "Pass 45   Comparisons 1980   Exchanges 1");
    }
}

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " at " + std::to_string(c.at));
        ChartRecorder con;
        Demo demo{DemoState{}, con};
        std::vector<int> lengths(45);
        for (int i = 0; i < 45; ++i) lengths[static_cast<std::size_t>(i)] = i + 1;
        demo.State.Bars = MakeBars(lengths);  // sorted: one chart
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
    std::vector<int> ascending(45), equal(45, 9);
    for (int i = 0; i < 45; ++i) ascending[static_cast<std::size_t>(i)] = i + 1;
    std::vector<std::pair<std::string, BarSet>> sets = {
        {"descending", MakeBars(Descending())}, {"ascending", MakeBars(ascending)}, {"all equal", MakeBars(equal)}};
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
            EXPECT_EQ(run.counts_row, "Pass " + std::to_string(expected.Pass) + "   Comparisons " +
                                          std::to_string(expected.Comparisons) + "   Exchanges " +
                                          std::to_string(expected.Exchanges));
            EXPECT_EQ(run.prompt_row, "Sort Completed. Press Enter to Continue.");
        }
    }
}

// c shows the counts as the sort runs, and again hides them; once shown
// they stay for the sorts after.  The prompt keeps the colour of bar 45.
TEST(SortControls, CountsShownAndHiddenWhileRunning) {
    ChartRecorder con;
    Demo demo{DemoState{}, con};
    demo.State.Bars = MakeBars(Descending());
    demo.State.DelayMs = 1;
    con.TypeAt(100, "c");
    con.TypeAt(200, "\n");
    ASSERT_TRUE(BubbleSort(demo));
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
