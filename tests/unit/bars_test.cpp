/*
 * Checks how the 45 bars are filled, restored, exchanged and drawn, using a console held in
 * memory. Each test joins a default state and such a console in a Demo, runs the bar functions on
 * it, then compares the state or what the console recorded: cells, tones, pauses. Bars count from
 * 1, so a bar's index is also its screen row. Restoring depends on an earlier fill, which leaves
 * the copy in SavedBars.
 */
#include <gtest/gtest.h>

#include "demo/bars.h"
#include "test_support.h"

namespace sortdemo {
namespace {

using testing::MakeBars;

TEST(FillBars, DrawsLengthThenColourForEachBarAndKeepsACopy) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    std::vector<int> script;
    for (int i = 0; i < 45; ++i) {
        // With i below 45 the remainder is i itself, so these lengths reach only 45; the 69 put in
        // below is what tests length 70.
        script.push_back(i % 70);       // length - 1
        script.push_back((i * 5) % 14);  // colour - 1
    }
    script[0] = 69;  // the longest bar, for the bounds
    con.ScriptRandom(script);
    FillBars(demo);
    for (int i = 1; i <= 45; ++i) {
        EXPECT_EQ(demo.State.Bars[i].Len, script[2 * (i - 1)] + 1);
        EXPECT_EQ(demo.State.Bars[i].Color, script[2 * (i - 1) + 1] + 1);
    }
    EXPECT_EQ(demo.State.Bars[1].Len, 70);
    EXPECT_EQ(demo.State.SavedBars, demo.State.Bars);
}

TEST(FillBars, SeededDrawsStayInRangeAndDifferBetweenSeeds) {
    MemoryConsole a(1), b(2);
    Demo da{DemoState{}, a}, db{DemoState{}, b};
    FillBars(da);
    FillBars(db);
    EXPECT_NE(da.State.Bars, db.State.Bars);
    for (int i = 1; i <= 45; ++i) {
        EXPECT_GE(da.State.Bars[i].Len, 1);
        EXPECT_LE(da.State.Bars[i].Len, 70);
        EXPECT_GE(da.State.Bars[i].Color, 1);
        EXPECT_LE(da.State.Bars[i].Color, 14);
    }
}

TEST(RestoreBars, PutsTheFilledSetBack) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    FillBars(demo);
    const BarSet filled = demo.State.Bars;
    std::swap(demo.State.Bars[1], demo.State.Bars[45]);
    // Colour 0 lies outside the 1 to 14 that a fill draws, so the bars differ from the filled set
    // even if the two exchanged above were alike.
    demo.State.Bars[7].Color = 0;
    RestoreBars(demo);
    EXPECT_EQ(demo.State.Bars, filled);
}

TEST(SwapBars, SoundsTheToneOfTheBarThatMovedUp) {
    struct Case {
        int upper_len;  // at a before the exchange
        int lower_len;  // at b before; ends up at a
        int hz;
    };
    // The pitch follows the bar that ends up at a, falling 110 Hz per unit of length from 8000:
    // length 1 gives 7890, 69 gives 410, 70 gives 300. The first and third cases share a tone
    // because only the lower bar's length counts.
    for (const Case& c : {Case{2, 1, 7890}, Case{70, 69, 410}, Case{70, 1, 7890}, Case{1, 70, 300}}) {
        MemoryConsole con;
        Demo demo{DemoState{}, con};
        demo.State.SoundOn = true;
        demo.State.Bars[4] = Bar{static_cast<std::int16_t>(c.upper_len), 3};
        demo.State.Bars[5] = Bar{static_cast<std::int16_t>(c.lower_len), 9};
        SwapBars(demo, 4, 5);
        EXPECT_EQ(demo.State.Bars[4], (Bar{static_cast<std::int16_t>(c.lower_len), 9}));
        EXPECT_EQ(demo.State.Bars[5], (Bar{static_cast<std::int16_t>(c.upper_len), 3}));
        ASSERT_EQ(con.Tones().size(), 1u);
        // The console is new for each case, so its clock starts at 0 and the 60 ms tone ends at
        // 60.
        EXPECT_EQ(con.Tones()[0], (MemoryConsole::Tone{c.hz, 0, 60}));
        EXPECT_EQ(con.Pauses(), std::vector<int>{60});
    }
}

TEST(SwapBars, SilentAndInstantWithSoundOff) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    demo.State.Bars[1] = Bar{5, 1};
    demo.State.Bars[2] = Bar{3, 2};
    SwapBars(demo, 1, 2);
    EXPECT_EQ(demo.State.Bars[1], (Bar{3, 2}));
    EXPECT_TRUE(con.Tones().empty());
    EXPECT_TRUE(con.Pauses().empty());
}

TEST(DrawBars, EachRowIsItsBarThenBlanksToColumn72) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    std::vector<int> lengths(45, 10);
    lengths[0] = 70;
    lengths[1] = 1;
    demo.State.Bars = MakeBars(lengths);
    // Something in every cell first, so the erase shows.
    for (int row = 1; row <= 50; ++row) {
        con.MoveCursor(1, row);
        con.SetForeground(15);
        con.WriteText(std::string(80, '#'));
    }
    DrawBars(demo);
    for (int row = 1; row <= 45; ++row) {
        const Bar& bar = demo.State.Bars[row];
        for (int col = 1; col <= 80; ++col) {
            const Cell& cell = con.Screen().At(col, row);
            SCOPED_TRACE(::testing::Message() << "col " << col << " row " << row);
            if (col <= bar.Len) {
                ASSERT_EQ(cell.code, 2);
                ASSERT_EQ(cell.colour, bar.Color);
            } else if (col <= 72) {
                ASSERT_EQ(cell.code, ' ');
            } else {
                // Columns 73 to 80 keep the filler and its colour 15, since a row is erased only
                // as far as column 72.
                ASSERT_EQ(cell.code, '#');
                ASSERT_EQ(cell.colour, 15);
            }
        }
    }
    EXPECT_EQ(con.Row(46), std::string(80, '#'));
    // Left behind: bar 45's colour, the cursor after its last cell.
    EXPECT_EQ(con.Screen().Foreground(), demo.State.Bars[45].Color);
    EXPECT_EQ(con.CursorRow(), 45);
    EXPECT_EQ(con.CursorColumn(), demo.State.Bars[45].Len + 1);
    // 70 glyphs, 2 blanks and 8 fillers make up the 80 columns.
    EXPECT_EQ(con.Row(1), testing::Repeat("☻", 70) + "  ########");
}

TEST(DrawBars, PausesAfterEveryRowOnlyForAPositiveDelay) {
    for (int delay : {-10, 0, 1, 25}) {
        MemoryConsole con;
        Demo demo{DemoState{}, con};
        demo.State.Bars = MakeBars(std::vector<int>(45, 3));
        demo.State.DelayMs = static_cast<std::int16_t>(delay);
        DrawBars(demo);
        EXPECT_EQ(con.Pauses(), delay > 0 ? std::vector<int>(45, delay) : std::vector<int>{}) << delay;
        // One refresh covers the whole drawing, whatever the delay.
        EXPECT_EQ(con.Refreshes(), 1);
    }
}

}  // namespace
}  // namespace sortdemo
