#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/driver.h"
#include "app/menu.h"
#include "demo/bars.h"
#include "test_support.h"

namespace sortdemo {
namespace {

using testing::AsVector;
using testing::ChartRecorder;
using testing::Descending;
using testing::MakeBars;

// The menu loop on a console whose keyboard is scripted in full.
struct ScriptedRun {
    explicit ScriptedRun(std::string keys, std::uint32_t seed = 7) : con(seed) { con.Type(keys); }
    int Go() { return RunDemo(demo); }
    ChartRecorder con;
    Demo demo{DemoState{}, con};
};

TEST(Driver, StartsUpInOrderAndQuitsOnZero) {
    ScriptedRun run("0\n");
    run.demo.State.DelayMs = 12;  // start values are set, whatever was there
    run.demo.State.SoundOn = true;
    EXPECT_EQ(run.Go(), 0);
    const DemoState& s = run.demo.State;
    EXPECT_EQ(run.con.Seeds(), 1);
    EXPECT_EQ(s.DelayMs, 0);
    EXPECT_FALSE(s.SoundOn);
    EXPECT_EQ(run.con.ScreenChanges(), (std::vector<bool>{true, false})) << "taken, then given back";
    // The bars were filled: 90 draws, length then colour.
    ASSERT_EQ(run.con.RandomRequests().size(), 90u);
    for (std::size_t i = 0; i < 90; ++i) EXPECT_EQ(run.con.RandomRequests()[i], i % 2 == 0 ? 70 : 14);
    EXPECT_EQ(s.Bars, s.SavedBars);
    EXPECT_EQ(run.con.Row(8), "       Program Ended. Have a nice day!");
}

TEST(Driver, EveryWayOutEndsWithTheExitScreen) {
    // 0, any negative number, and the end of the input at any prompt.
    for (const char* keys : {"0\n", "-1\n", "-32768\n", "", "\x04", "8\n", "8\n\x04", "10\n", "10\n\x04",
                             "1\n", "3\n\n  \n", "1\n\x1b" "0\n", "2\n\x1b"}) {
        ScriptedRun run(keys);
        EXPECT_EQ(run.Go(), 0) << keys;
        EXPECT_EQ(run.con.ScreenChanges().back(), false) << "given back: " << keys;
        EXPECT_EQ(run.con.Row(8), "       Program Ended. Have a nice day!") << keys;
        EXPECT_EQ(run.con.KeysLeft(), 0u) << keys;
        EXPECT_EQ(run.demo.State.Bars, run.demo.State.SavedBars) << keys;
    }
}

// Row 18 of every menu as it waits for its choice.
class MenuWatcher : public MemoryConsole {
public:
    using MemoryConsole::MemoryConsole;
    Key ReadKey() override {
        if (CursorRow() == 16 && CursorColumn() == 51) notices.push_back(Row(18));
        return MemoryConsole::ReadKey();
    }
    std::vector<std::string> notices;
};

TEST(Driver, WithoutAnAudioDeviceTheNextMenuSaysSoAndTheExchangesStillTakeTheirTime) {
    const std::string notice = "       No audio device: the tones are silent, each exchange still takes 60 ms.";
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "a device" : "no device");
        MenuWatcher con;
        con.SetToneDevice(device);
        con.Type("8\ny\n1\n\n8\ny\n9\n8\nn\n0\n");
        Demo demo{DemoState{}, con};
        EXPECT_EQ(RunDemo(demo), 0);
        const std::string shown = device ? "" : notice;
        EXPECT_EQ(con.notices, (std::vector<std::string>{"", shown, "", shown, "", ""}));
        // Each exchange sounded its tone for 60 ms all the same.
        ASSERT_FALSE(con.Tones().empty());
        for (const MemoryConsole::Tone& tone : con.Tones()) EXPECT_EQ(tone.end_ms - tone.start_ms, 60);
        EXPECT_EQ(std::count(con.Pauses().begin(), con.Pauses().end(), 60),
                  static_cast<std::ptrdiff_t>(con.Tones().size()));
    }
}

// A device that was there when sound was turned on, and is gone after a
// sort (its sound server went away): each menu after a sort with sound
// says so, until the device is back.
TEST(Driver, ADeviceLostDuringASortIsSaidToBeGone) {
    const std::string notice = "       No audio device: the tones are silent, each exchange still takes 60 ms.";
    class LosingDevice : public MenuWatcher {
    public:
        bool OpenToneDevice() override {
            MenuWatcher::OpenToneDevice();
            return answers.at(opens++);
        }
        std::vector<bool> answers = {true, false, false, true, true};
        std::size_t opens = 0;
    };
    LosingDevice con;
    con.Type("8\ny\n1\n\n2\n\n9\n1\n\n1\n\n0\n");
    Demo demo{DemoState{}, con};
    EXPECT_EQ(RunDemo(demo), 0);
    EXPECT_EQ(con.notices, (std::vector<std::string>{"", "", notice, notice, "", "", ""}));
    EXPECT_EQ(con.opens, 5u) << "a sort with sound looks for the device once";
}

TEST(Driver, ChoiceTable) {
    struct Case {
        int choice;
        bool sorts;          // a chart was drawn
        bool bubble_time;    // BubbleTime was set
        bool brute_time;     // BruteTime was set
        bool new_set;        // SavedBars changed
        const char* typed;   // the answer to a prompt
        bool sound_on;
        int delay;
    };
    const Case cases[] = {
        {1, true, true, false, false, "\n", false, 3},
        {2, true, false, true, false, "\n", false, 3},
        {8, false, false, false, false, "y\n", true, 3},
        {9, false, false, false, true, "", false, 3},
        {10, false, false, false, false, "-4\n", false, -4},
        {3, false, false, false, false, "", false, 3},
        {4, false, false, false, false, "", false, 3},
        {5, false, false, false, false, "", false, 3},
        {6, false, false, false, false, "", false, 3},
        {7, false, false, false, false, "", false, 3},
        {11, false, false, false, false, "", false, 3},
        {32767, false, false, false, false, "", false, 3},
    };
    for (const Case& c : cases) {
        ChartRecorder con(3);
        Demo demo{DemoState{}, con};
        FillBars(demo);
        demo.State.DelayMs = 3;
        demo.State.BubbleTime = -1;
        demo.State.BruteTime = -1;
        const BarSet saved = demo.State.SavedBars;
        con.Type(c.typed);
        DoChoice(demo, c.choice);
        RestoreBars(demo);
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(!con.charts.empty(), c.sorts);
        EXPECT_EQ(demo.State.BubbleTime != -1, c.bubble_time);
        EXPECT_EQ(demo.State.BruteTime != -1, c.brute_time);
        EXPECT_EQ(demo.State.SavedBars != saved, c.new_set);
        EXPECT_EQ(demo.State.SoundOn, c.sound_on);
        EXPECT_EQ(demo.State.DelayMs, c.delay);
        EXPECT_EQ(demo.State.Bars, demo.State.SavedBars);
        EXPECT_EQ(con.KeysLeft(), 0u);
    }
}

TEST(Driver, BothSortsStartFromTheSameDataAndKeepTheirOwnTimes) {
    // Bubble twice, Brute once, with 2 ms per row so the runs take time.
    ScriptedRun run("10\n2\n1\n\n1\n\n2\n\n0\n");
    run.Go();
    auto& charts = run.con.charts;
    ASSERT_FALSE(charts.empty());
    // Each sort begins with a drawing of the unsorted set; find those.
    std::vector<std::vector<Bar>> firsts;
    const std::vector<Bar> saved = AsVector(run.demo.State.SavedBars);
    for (const auto& chart : charts)
        if (chart == saved) firsts.push_back(chart);
    EXPECT_EQ(firsts.size(), 3u);
    // Times follow the fake clock: 45 rows x 2 ms per drawing.
    const double per_drawing = 45 * 0.002;
    EXPECT_GT(run.demo.State.BubbleTime, 0);
    EXPECT_GT(run.demo.State.BruteTime, 0);
    // On the same data both methods make the same drawings, so the same time.
    EXPECT_NEAR(run.demo.State.BubbleTime, run.demo.State.BruteTime, 0.011);
    EXPECT_NEAR(std::fmod(run.demo.State.BubbleTime + 1e-9, per_drawing), 0, 0.011);
}

// Rows 8 and 9, the two methods' times, of every menu as it waits for its
// choice.
class TimesWatcher : public ChartRecorder {
public:
    using ChartRecorder::ChartRecorder;
    Key ReadKey() override {
        if (CursorRow() == 16 && CursorColumn() == 51) times.push_back({Row(8), Row(9)});
        return ChartRecorder::ReadKey();
    }
    std::vector<std::pair<std::string, std::string>> times;
};

TEST(Driver, NewSetKeepsBothTimesAndOnlyTheSortRunChangesItsTime) {
    // Delay 1, a Bubble Sort, a Brute Force Bubble, a new set, then 0.
    TimesWatcher con(7);
    con.Type("10\n1\n1\n\n2\n\n9\n0\n");
    Demo demo{DemoState{}, con};
    RunDemo(demo);
    const std::string bubble_zero = "       1) Bubble Sort         0.00000";
    const std::string brute_zero = "       2) Brute Force Bubble  0.00000";
    ASSERT_EQ(con.times.size(), 5u);
    const auto& [bubble, brute] = con.times[3];
    EXPECT_NE(bubble, bubble_zero);
    EXPECT_NE(brute, brute_zero);
    EXPECT_EQ(con.times[0], std::make_pair(bubble_zero, brute_zero));
    EXPECT_EQ(con.times[1], std::make_pair(bubble_zero, brute_zero)) << "the delay changed a time";
    EXPECT_EQ(con.times[2], std::make_pair(bubble, brute_zero)) << "the Bubble Sort changed another time";
    EXPECT_EQ(con.times[3], std::make_pair(bubble, brute)) << "the Brute Force Bubble changed another time";
    EXPECT_EQ(con.times[4], std::make_pair(bubble, brute)) << "the new set changed a time";
    MemoryConsole first_run(7);
    Demo first{DemoState{}, first_run};
    FillBars(first);
    EXPECT_NE(demo.State.SavedBars, first.State.SavedBars) << "9 drew no new set";
}

// A sort stopped by Esc did not finish: both methods keep the times they
// had, and the bars go back to the set as filled.
TEST(Driver, SortStoppedByEscKeepsBothTimes) {
    for (int choice : {1, 2}) {
        SCOPED_TRACE(choice);
        ChartRecorder con(5);
        Demo demo{DemoState{}, con};
        demo.State.Bars = demo.State.SavedBars = MakeBars(Descending());
        demo.State.DelayMs = 1;
        demo.State.BubbleTime = 1.25;
        demo.State.BruteTime = 2.5;
        con.TypeAt(500, "\x1b");
        DoChoice(demo, choice);
        RestoreBars(demo);
        EXPECT_EQ(con.NowMs(), 500);
        EXPECT_EQ(demo.State.BubbleTime, 1.25);
        EXPECT_EQ(demo.State.BruteTime, 2.5);
        EXPECT_EQ(demo.State.Bars, demo.State.SavedBars);
    }
}

TEST(Driver, MenuAfterASortShowsItsTime) {
    ChartRecorder con(5);
    Demo demo{DemoState{}, con};
    demo.State.Bars = demo.State.SavedBars = MakeBars(Descending());
    demo.State.DelayMs = 1;
    con.Type("\n");
    DoChoice(demo, 1);
    // 991 drawings of 45 rows at 1 ms.
    EXPECT_NEAR(demo.State.BubbleTime, 991 * 45 / 1000.0, 0.0051);
    EXPECT_EQ(demo.State.BruteTime, 0.0);
}

// Asked for the third set of a seed, the program starts with the bars that
// the start and two presses of 9 give; the listener hears of every set.
TEST(Driver, StartsWithTheSetAskedFor) {
    MemoryConsole pressed(11);
    pressed.Type("9\n9\n0\n");
    Demo by_nine{DemoState{}, pressed, &pressed};
    RunDemo(by_nine);
    MemoryConsole asked(11);
    asked.Type("0\n");
    Demo third{DemoState{}, asked, &asked};
    RunDemo(third, 3);
    EXPECT_EQ(third.State.SavedBars, by_nine.State.SavedBars);
    EXPECT_EQ(asked.SetsDrawn(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pressed.SetsDrawn(), (std::vector<int>{1, 2, 3}));
}

// A sort paused for a minute and gone on shows the time of the same sort
// not paused; a delay changed during a sort is the menu's setting after it.
TEST(Driver, TheMenuAfterAControlledSort) {
    ChartRecorder con(5);
    Demo demo{DemoState{}, con};
    demo.State.Bars = demo.State.SavedBars = MakeBars(Descending());
    demo.State.DelayMs = 1;
    con.TypeAt(500, " ");
    con.TypeAt(60500, " ");
    con.TypeAt(61000, "-\n");
    DoChoice(demo, 1);
    RestoreBars(demo);
    // Running, 1000 rows at 1 ms (500 ms before the pause, 500 after it),
    // then the other 991 x 45 - 1000 rows at 2 ms; the minute paused is not
    // counted.
    EXPECT_NEAR(demo.State.BubbleTime, 1.0 + (991 * 45 - 1000) * 0.002, 1e-9);
    con.Type("0\n");
    ShowMenu(demo);
    EXPECT_EQ(con.Row(14), "       10) Set Delay Value (Setting = 2 ms)");
    EXPECT_EQ(con.Row(8), "       1) Bubble Sort         88.19000");
}

}  // namespace
}  // namespace sortdemo
