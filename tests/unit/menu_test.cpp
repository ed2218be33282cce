/*
 * Draws the menu and the exit screen on an in-memory console and compares the rows, colours and
 * cursor with expected text. Each test builds a `Demo` from a fresh `DemoState` and its own
 * console, so nothing carries over between tests. The menu tests set the state and queue the keys
 * before calling `ShowMenu`, which reads its answer from that queue and returns the number. What
 * the screen looks like while the menu waits is caught by a console subclass that overrides
 * `ReadKey`.
 */
#include <gtest/gtest.h>

#include "app/driver.h"
#include "app/menu.h"
#include "test_support.h"
#include "tests/support/menu_rows.h"

namespace sortdemo {
namespace {

using golden::ExpectedMenuRows;

// The title box, rows 1 to 5 of the menu and of the exit screen.
const std::vector<std::string> Box = [] {
    // The rows are copied into a local first, so that both iterators come from the same vector.
    std::vector<std::string> rows = ExpectedMenuRows();
    return std::vector<std::string>(rows.begin(), rows.begin() + 5);
}();

TEST(Menu, DrawsEveryRowFromTheStateInWhite) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    demo.State.BubbleTime = 3.29;
    demo.State.BruteTime = 12.345678;
    demo.State.SoundOn = true;
    demo.State.DelayMs = -5;
    // Start from another colour: the check below for 15 in all 80 by 50 cells then holds only if
    // the menu sets white itself, blank cells included.
    con.SetForeground(4);
    con.Type("1\n");

    EXPECT_EQ(ShowMenu(demo), 1);

    // The sixth decimal of 12.345678 rounds the fifth up, giving 12.34568.
    std::vector<std::string> expected =
        ExpectedMenuRows({.bubble = "3.29000", .brute = "12.34568", .sound = "TRUE", .delay = -5});
    // Index 15 is screen row 16, as the vector counts from 0 and the screen from 1.
    expected[15] += " 1";  // the answer, echoed after the prompt
    for (int row = 1; row <= 16; ++row) EXPECT_EQ(con.Row(row), expected[row - 1]) << "row " << row;
    for (int row = 17; row <= 50; ++row) EXPECT_EQ(con.Row(row), "") << "row " << row;
    for (int row = 1; row <= 50; ++row)
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(con.ColourAt(col, row), 15) << col << "," << row;
    // The answer leaves the cursor at the start of the row below the prompt.
    EXPECT_EQ(con.CursorColumn(), 1);
    EXPECT_EQ(con.CursorRow(), 17);
}

TEST(Menu, FirstMenuShowsTheStartValues) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    con.Type("0\n");
    ShowMenu(demo);
    EXPECT_EQ(con.Row(8), "       1) Bubble Sort         0.00000");
    EXPECT_EQ(con.Row(9), "       2) Brute Force Bubble  0.00000");
    EXPECT_EQ(con.Row(12), "       8) Enable Sound = FALSE");
    EXPECT_EQ(con.Row(14), "       10) Set Delay Value (Setting = 0 ms)");
    // Times start under the S of "Sort Time".
    EXPECT_EQ(con.Row(7).find("Sort Time"), con.Row(8).find("0.00000"));
}

TEST(Menu, TimesAreRoundedToFiveDecimalsWithTheirSign) {
    struct Case {
        double seconds;
        const char* shown;
    };
    // 59.999999 carries through to 60.00000, and a longer or negative time grows to the right from
    // the same starting column.
    for (const Case& c : {Case{0.0, "0.00000"}, Case{0.125, "0.12500"}, Case{59.999999, "60.00000"},
                          Case{-3599.5, "-3599.50000"}, Case{86399.99, "86399.99000"}}) {
        MemoryConsole con;
        Demo demo{DemoState{}, con};
        demo.State.BubbleTime = c.seconds;
        con.Type("0\n");
        ShowMenu(demo);
        EXPECT_EQ(con.Row(8), std::string("       1) Bubble Sort         ") + c.shown);
    }
}

const std::string NoDeviceNotice =
    "       No audio device: the tones are silent, each exchange still takes 60 ms.";

// Notes what rows 17 and 18 show, and where the cursor is, when the menu
// waits for its first key.
class WaitWatcher : public MemoryConsole {
public:
    // The snapshot comes before the base call takes a key, and only once, since later calls would
    // see the echoed answer.
    Key ReadKey() override {
        if (!seen) {
            seen = true;
            row17 = Row(17);
            row18 = Row(18);
            col = CursorColumn();
            row = CursorRow();
        }
        return MemoryConsole::ReadKey();
    }
    bool seen = false;
    std::string row17, row18;
    int col = 0, row = 0;
};

TEST(Menu, SaysOnRow18ThatTheTonesAreSilentUntilTheChoiceIsTyped) {
    for (bool no_device : {true, false}) {
        SCOPED_TRACE(no_device ? "no device" : "a device");
        WaitWatcher con;
        Demo demo{DemoState{}, con};
        demo.State.NoToneDevice = no_device;
        con.Type("9\n");
        EXPECT_EQ(ShowMenu(demo), 9);
        EXPECT_EQ(con.row18, no_device ? NoDeviceNotice : "");
        EXPECT_EQ(con.row17, "");
        // The number is still typed after the prompt.
        EXPECT_EQ(con.col, 51);
        // The prompt's 49 characters and one blank put the answer at column 51, so drawing the
        // notice on row 18 must not leave the cursor there.
        EXPECT_EQ(con.row, 16);
        EXPECT_EQ(con.Row(16), "       Choose a sorting routine, Enter 0 to Quit: 9");
        // Gone once typed; the prompts that follow start on row 17.
        EXPECT_EQ(con.Row(18), "");
        EXPECT_EQ(con.CursorColumn(), 1);
        EXPECT_EQ(con.CursorRow(), 17);
    }
}

TEST(ExitScreen, GivesTheScreenBackThenSaysGoodbye) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    // Recorded as true in the screen changes; the exit screen must add exactly one false after it.
    con.TakeScreen();
    con.WriteText("left over from the menu");

    ShowExitScreen(demo);

    EXPECT_EQ(con.ScreenChanges(), (std::vector<bool>{true, false}));
    // The exit box has one blank framed row more than the menu's, between its third and fourth
    // rows, so the farewell lands on row 8.
    const std::vector<std::string> expected = {
        Box[0], Box[1], Box[2], "       ║" + std::string(61, ' ') + "║░", Box[3], Box[4], "",
        "       Program Ended. Have a nice day!",
    };
    for (int row = 1; row <= 8; ++row) EXPECT_EQ(con.Row(row), expected[row - 1]) << "row " << row;
    EXPECT_EQ(con.Row(9), "");
    EXPECT_EQ(con.CursorRow(), 9);
    EXPECT_EQ(con.CursorColumn(), 1);
}

}  // namespace
}  // namespace sortdemo
