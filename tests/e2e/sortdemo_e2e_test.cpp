// The built program on an 80x50 pseudo-terminal, read back through libvterm:
// the glyphs and colours it shows, the keys it answers, and the terminal it
// leaves behind.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int White = 15;

// Rows from the top with their text and, wherever they are not blank, in `colour`.
void ExpectRows(const PtyTerminal& term, const std::vector<std::string>& rows, int colour, int skip_row = 0) {
    for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
        if (row == skip_row) continue;
        EXPECT_EQ(term.RowText(row), rows[row - 1]) << "row " << row;
        for (int col = 1; col <= term.Columns(); ++col) {
            const CellInfo cell = term.Cell(col, row);
            if (cell.text != " ") {
                ASSERT_EQ(cell.fg, colour) << "'" << cell.text << "' at " << col << "," << row;
            }
        }
    }
}

TEST(SortDemo, ShowsTheTitleBoxAndMenuInWhiteOnTheAlternateScreen) {
    Demo demo;
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    EXPECT_TRUE(demo.term.IsAltScreen());
    ExpectRows(demo.term, MenuRows(), White);
    for (int row = 17; row <= 50; ++row) EXPECT_EQ(demo.term.RowText(row), "") << "row " << row;
    EXPECT_EQ(demo.term.CursorRow(), 16);
    EXPECT_EQ(demo.term.CursorColumn(), MenuInputColumn);
}

TEST(SortDemo, OptionsChangeTheMenuAndQuitLeavesTheExitScreen) {
    Demo demo;
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));

    ASSERT_TRUE(TurnSoundOn(demo.term));
    EXPECT_EQ(demo.term.RowText(18), "") << "SDL's dummy driver is a device";

    demo.term.Send("10\r");
    ASSERT_TRUE(RowReads(demo.term, 17, DelayPrompt));
    demo.term.Send("25\r");
    EXPECT_TRUE(RowReads(demo.term, 14, DelayRow(25)));
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));

    demo.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(demo));
    const std::vector<std::string> exit_screen = ExitRows();
    for (int row = 1; row <= 50; ++row) {
        const std::string expected = row <= 8 ? exit_screen[row - 1] : "";
        EXPECT_EQ(demo.term.RowText(row), expected) << "row " << row;
    }
}

TEST(SortDemo, BubbleSortAnimatesTheBarsIntoOrder) {
    Demo demo;
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    demo.term.Send("1\r");

    // Some complete chart shows before the sort has ended, out of order.
    bool seen_unsorted = false;
    ASSERT_TRUE(demo.term.WaitFor(
        [&] {
            if (demo.term.RowText(DoneRow) == Done) return true;
            const auto chart = ReadChart(demo.term);
            if (chart && !SortedByLength(*chart)) seen_unsorted = true;
            return false;
        },
        30s))
        << demo.term.ScreenText();
    EXPECT_TRUE(seen_unsorted);

    const auto chart = ReadChart(demo.term);
    ASSERT_TRUE(chart) << demo.term.ScreenText();
    EXPECT_TRUE(SortedByLength(*chart)) << demo.term.ScreenText();
    for (int row = 1; row <= ChartRows; ++row) {
        const int colour = (*chart)[static_cast<std::size_t>(row - 1)].colour;
        EXPECT_TRUE(colour >= 1 && colour <= 14) << "row " << row << " colour " << colour;
    }
    EXPECT_EQ(demo.term.RowText(ChartRows + 1), "");
    const int last_colour = chart->back().colour;
    for (int col = 1; col <= static_cast<int>(Done.size()); ++col)
        ASSERT_EQ(demo.term.Cell(col, DoneRow).fg, last_colour) << "column " << col;

    demo.term.Send("\r");
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    EXPECT_TRUE(std::regex_match(demo.term.RowText(8), std::regex(BubbleTimed))) << demo.term.RowText(8);
    ExpectRows(demo.term, MenuRows(), White, 8);
}

// Esc stops a sort at once and brings back the menu with the time the
// method had; an arrow key, whose bytes begin with ESC, is no Esc, and keys
// typed during a sort are type-ahead for the completion prompt.
TEST(SortDemo, EscStopsASortAndAnArrowKeyDoesNot) {
    Demo demo;
    // A whole sort, with an arrow and two letters typed ahead of it.
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    demo.term.Send("1\r\x1b[Axy");
    ASSERT_TRUE(RowReads(demo.term, DoneRow, Done + "xy", SortTimeout));
    demo.term.Send("\r");
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    const std::string timed_row = demo.term.RowText(8);
    ASSERT_TRUE(std::regex_match(timed_row, std::regex(BubbleTimed))) << timed_row;

    // At 20 ms a row the next one would take minutes.
    ASSERT_TRUE(SetDelay(demo.term, 20));
    demo.term.Send("1\r");
    ASSERT_TRUE(ChartShown(demo.term));
    demo.term.Send("\x1b[A");
    demo.term.Send("\x1bOB");
    Wait(demo.term, 500ms);
    EXPECT_TRUE(ReadChart(demo.term).has_value()) << "the arrows stopped the sort:\n" << demo.term.ScreenText();

    demo.term.Send("\x1b");
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    std::vector<std::string> menu = MenuRows("FALSE", 20);
    menu[7] = timed_row;
    ExpectRows(demo.term, menu, White);
    EXPECT_EQ(FirstNonEmptyRow(demo.term, 17, 50), 0) << demo.term.ScreenText();
    EXPECT_EQ(demo.term.CursorColumn(), MenuInputColumn) << "nothing typed at the menu";

    demo.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(demo));
}

TEST(SortDemo, RefusesToStartWithoutAUsableTerminal) {
    struct Case {
        std::string name;
        std::optional<std::string> term;
        bool stdin_from_dev_null;
    };
    const std::vector<Case> cases = {
        {"stdin not a terminal", "xterm-256color", true},
        {"TERM unset", std::nullopt, false},
        {"TERM=dumb", "dumb", false},
        {"TERM unknown", "nonexistent-terminal", false},
    };
    for (const auto& c : cases) {
        LaunchOptions options = DemoOptions();
        options.env[0] = {"TERM", c.term};
        options.stdinFromDevNull = c.stdin_from_dev_null;
        options.stderrToPipe = true;
        Demo demo(options);
        EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 1") << c.name;
        const std::string err = demo.term.StderrText();
        EXPECT_TRUE(err.size() > 1 && err.find('\n') == err.size() - 1) << c.name << ": '" << err << "'";
        EXPECT_EQ(demo.term.BytesReceived(), 0u) << c.name << ": " << demo.term.ScreenText();
        EXPECT_TRUE(TerminalGivenBack(demo)) << c.name;
    }
}

}  // namespace
}  // namespace sortdemo::e2e
