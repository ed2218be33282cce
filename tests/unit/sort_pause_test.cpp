#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sort_player.h"

namespace sortdemo {
namespace {

using namespace testing;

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
                EXPECT_EQ(view.delay_row, DelayLine(p.setting.delay));
                EXPECT_EQ(view.counts_row, "") << "the counts show only when asked for";
                EXPECT_TRUE(view.clock_held);
                // The marks, in the controls' colour, and the lines under
                // the chart leave the cursor and the pen as the chart left
                // them, at the end of bar 45 in its colour.
                EXPECT_EQ(view.mark_colours, std::vector<int>(view.marks.size(), ControlsColour));
                EXPECT_EQ(std::pair(view.cursor_col, view.cursor_row), std::pair(view.chart[44].Len + 1, 45));
                EXPECT_EQ(view.pen, view.chart[44].Color);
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
                    EXPECT_EQ(run.state.EndTime, RunTime{});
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
                        EXPECT_EQ(after.delay_row, DelayLine(after.delay));
                        break;
                    case Then::Slower:
                        EXPECT_EQ(after.delay, LongerDelay(p.setting.delay));
                        EXPECT_EQ(after.delay_row, DelayLine(after.delay));
                        break;
                    case Then::Counts:
                        EXPECT_EQ(after.counts_row, CountsLine(1, after.at.Counts.Comparisons, k));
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
                if (shown != k) {
                    // Stepped away, the sort goes on with the next exchange:
                    // nothing more of the one under way sounds.
                    std::vector<int> after_hz, alone_hz;
                    for (const auto& tone : run.tones)
                        if (tone.start_ms >= at + 2000) after_hz.push_back(tone.hz);
                    for (std::size_t t = j; t < alone.tones.size(); ++t) alone_hz.push_back(alone.tones[t].hz);
                    EXPECT_EQ(after_hz, alone_hz);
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
                EXPECT_EQ(run.counts_row,
                          event.then == Then::Counts ? CountsLine(totals.Pass, totals.Comparisons, 990) : "");
            }
        }
    }
}

// A pause in a tone's last millisecond sounds that millisecond on going
// on; one at its very end sounds nothing more of it.
TEST(SortControls, ATonePausedAtItsEndSoundsWhatIsLeftOfIt) {
    const BarSet bars = MakeBars(Descending());
    const Played alone = Play(BubbleSort, bars, {true, 0}, {{-1, "\n"}});
    // The second exchange's tone, from 60 to 120 ms.
    ASSERT_GT(alone.tones.size(), 2u);
    const MemoryConsole::Tone second = alone.tones[1];
    ASSERT_EQ(second.start_ms, 60);
    ASSERT_EQ(second.end_ms, 120);

    const Played last_ms = Play(BubbleSort, bars, {true, 0}, {{119, " "}, {1119, " \n"}});
    ASSERT_EQ(last_ms.tones.size(), alone.tones.size() + 1);
    EXPECT_EQ(last_ms.tones[1], (MemoryConsole::Tone{second.hz, 60, 119}));
    EXPECT_EQ(last_ms.tones[2], (MemoryConsole::Tone{second.hz, 1119, 1120}));

    const Played at_end = Play(BubbleSort, bars, {true, 0}, {{120, " "}, {1120, " \n"}});
    ASSERT_EQ(at_end.views.size(), 1u);
    ASSERT_EQ(at_end.tones.size(), alone.tones.size());
    EXPECT_EQ(at_end.tones[1], second);
    EXPECT_EQ(at_end.tones[2].hz, alone.tones[2].hz);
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

// A reading of the clock in the hundredth it falls in, to take two apart.
long long Hundredths(RunTime t) { return std::chrono::floor<std::chrono::duration<long long, std::centi>>(t).count(); }

// Steps while paused that end where they started, on and back or back and
// on, neither add to the time nor take from it, wherever the sort was
// paused: it is timed as the same sort not paused, to the hundredth, the
// rest of the chart under way and of its pause still waited out.
TEST(SortControls, StepsThatEndWhereTheyStartedLeaveTheTimeAsItWas) {
    const BarSet bars = MakeBars(Descending());
    const PausePoint points[] = {PausePoints[0], PausePoints[1], PausePoints[2], {"a row's pause, 5 ms a row", {false, 5}, 1000, 0}};
    for (const Method& m : Methods) {
        for (const PausePoint& p : points) {
            const Played alone = Play(m.sort, bars, p.setting, {{-1, "\n"}});
            for (const auto& [first, then] : {std::pair{"nnn", "bbb"}, std::pair{"bb", "nn"}}) {
                if (std::string(first) == "bb" && p.exchanges < 2) continue;
                SCOPED_TRACE(std::string(m.name) + ", paused in " + p.name + ", '" + first + "' then '" + then + "'");
                const Played run = Play(m.sort, bars, p.setting,
                                        {{p.at, " "}, {p.at + 1000, first}, {p.at + 2000, then}, {p.at + 3000, " \n"}});
                ASSERT_TRUE(run.finished);
                EXPECT_EQ(run.views.back().at, run.views.front().at) << "the steps did not end where they started";
                EXPECT_EQ(Hundredths(run.state.EndTime) - Hundredths(run.state.StartTime),
                          Hundredths(alone.state.EndTime) - Hundredths(alone.state.StartTime));
                EXPECT_EQ(run.state.Bars, alone.state.Bars);
            }
        }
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

// The paused line gives the delay as it is used: one below 0 is none.
TEST(SortControls, ThePausedLineGivesANegativeDelayAsNone) {
    const Played run = Play(BubbleSort, MakeBars(Descending()), {false, -5}, {{-1, " "}, {1000, " \n"}});
    ASSERT_EQ(run.views.size(), 1u);
    EXPECT_EQ(run.views[0].delay_row, DelayLine(0));
}

// Control keys still waiting when a step ends the sort were the sort's:
// they are not typed at the completion prompt; any other key typed during
// the sort is, as ever.
TEST(SortControls, ControlKeysLeftAtTheEndAreNotTypedAtThePrompt) {
    std::vector<int> lengths = Ascending();
    std::swap(lengths[0], lengths[1]);  // one exchange
    const Played run = Play(BubbleSort, MakeBars(lengths), {false, 0}, {{-1, " nnn+x-c p\n"}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.prompt_row, "Sort Completed. Press Enter to Continue.x");
    EXPECT_EQ(run.keys_left, 0u);
}

// The last step on has no exchange left to make: the sort ends there.
TEST(SortControls, AStepPastTheLastExchangeEndsTheSort) {
    std::vector<int> lengths = Ascending();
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

}  // namespace
}  // namespace sortdemo
