// The built program on an 80x50 pseudo-terminal, read back through libvterm:
// the glyphs and colours it shows, the keys it answers, and the terminal it
// leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"
#include "tests/e2e/pty_terminal.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int White = 15;

const std::string BlankBoxRow = Indent + "║" + std::string(61, ' ') + "║░";
const std::string Prompt = Indent + "Choose a sorting routine, Enter 0 to Quit: ";

// The menu as first shown, rows 1..16, the prompt without its trailing blank.
std::vector<std::string> FirstMenu() { return MenuRows(); }

LaunchOptions DemoOptions() {
    LaunchOptions options;
    options.env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"SDL_AUDIODRIVER", "dummy"}};
    return options;
}

// A started demo and the modes its terminal had before.
struct Demo {
    PtyTerminal term;
    termios before{};

    explicit Demo(const LaunchOptions& options = DemoOptions()) {
        before = term.SlaveModes();
        term.Start(SORTDEMO_BINARY, options);
    }

    bool WaitForMenu() { return term.WaitForRow(16, FirstMenu()[15]); }
    // Types a line at the prompt on `row`, once the prompt is there.
    bool Answer(int row, const std::string& prompt, const std::string& line) {
        if (!term.WaitFor([&] { return term.RowText(row).starts_with(prompt); })) return false;
        term.Send(line + "\r");
        return true;
    }
};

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

// The terminal as the program must leave it: the normal screen, a visible
// cursor and the modes it found.
void ExpectTerminalGivenBack(const Demo& demo) {
    EXPECT_FALSE(demo.term.IsAltScreen());
    EXPECT_TRUE(demo.term.IsCursorVisible());
    EXPECT_EQ(DiffModes(demo.before, demo.term.SlaveModes()), "");
}

bool Sorted(const Chart& chart) {
    return std::is_sorted(chart.begin(), chart.end(), [](const ChartBar& a, const ChartBar& b) { return a.len < b.len; });
}

TEST(SortDemo, ShowsTheTitleBoxAndMenuInWhiteOnTheAlternateScreen) {
    Demo demo;
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    EXPECT_TRUE(demo.term.IsAltScreen());
    ExpectRows(demo.term, FirstMenu(), White);
    for (int row = 17; row <= 50; ++row) EXPECT_EQ(demo.term.RowText(row), "") << "row " << row;
    EXPECT_EQ(demo.term.CursorRow(), 16);
    EXPECT_EQ(demo.term.CursorColumn(), static_cast<int>(Prompt.size()) + 1);
}

TEST(SortDemo, OptionsChangeTheMenuAndQuitLeavesTheExitScreen) {
    Demo demo;
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    const std::string sound = Indent + "Enable Sound Effects? (Y/N): ";
    const std::string delay = Indent + "Enter Delay (milliseconds): ";

    demo.term.Send("8\r");
    ASSERT_TRUE(demo.Answer(17, sound.substr(0, sound.size() - 1), "y")) << demo.term.ScreenText();
    EXPECT_TRUE(demo.term.WaitForRow(12, Indent + "8) Enable Sound = TRUE")) << demo.term.ScreenText();
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();

    demo.term.Send("10\r");
    ASSERT_TRUE(demo.Answer(17, delay.substr(0, delay.size() - 1), "25")) << demo.term.ScreenText();
    EXPECT_TRUE(demo.term.WaitForRow(14, Indent + "10) Set Delay Value (Setting = 25 ms)")) << demo.term.ScreenText();
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();

    demo.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    ExpectTerminalGivenBack(demo);
    const std::vector<std::string> exit_screen = {
        Top, Title, Subtitle, BlankBoxRow, Bottom, Shadow, "", Indent + "Program Ended. Have a nice day!",
    };
    for (int row = 1; row <= 50; ++row) {
        const std::string expected = row <= 8 ? exit_screen[row - 1] : "";
        EXPECT_EQ(demo.term.RowText(row), expected) << "row " << row;
    }
}

TEST(SortDemo, CtrlCEndsBySigintAndGivesTheTerminalBack) {
    Demo demo;
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    demo.term.Send("\x03");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "killed by SIGINT");
    ExpectTerminalGivenBack(demo);
}

TEST(SortDemo, BubbleSortAnimatesTheBarsIntoOrder) {
    Demo demo;
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    demo.term.Send("1\r");

    // Some complete chart shows before the sort has ended, out of order.
    bool seen_unsorted = false;
    const std::string done = "Sort Completed. Press Enter to Continue.";
    ASSERT_TRUE(demo.term.WaitFor(
        [&] {
            if (demo.term.RowText(DoneRow) == done) return true;
            const auto chart = ReadChart(demo.term);
            if (chart && !Sorted(*chart)) seen_unsorted = true;
            return false;
        },
        30s))
        << demo.term.ScreenText();
    EXPECT_TRUE(seen_unsorted);

    const auto chart = ReadChart(demo.term);
    ASSERT_TRUE(chart) << demo.term.ScreenText();
    EXPECT_TRUE(Sorted(*chart)) << demo.term.ScreenText();
    for (int row = 1; row <= ChartRows; ++row) {
        const int colour = (*chart)[static_cast<std::size_t>(row - 1)].colour;
        EXPECT_TRUE(colour >= 1 && colour <= 14) << "row " << row << " colour " << colour;
    }
    EXPECT_EQ(demo.term.RowText(ChartRows + 1), "");
    const int last_colour = chart->back().colour;
    for (int col = 1; col <= static_cast<int>(done.size()); ++col)
        ASSERT_EQ(demo.term.Cell(col, DoneRow).fg, last_colour) << "column " << col;

    demo.term.Send("\r");
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    const std::regex timed(Indent + R"(1\) Bubble Sort         \d+\.\d{5})");
    EXPECT_TRUE(std::regex_match(demo.term.RowText(8), timed)) << demo.term.RowText(8);
    ExpectRows(demo.term, FirstMenu(), White, 8);
}

// Esc stops a sort at once and brings back the menu with the time the
// method had; an arrow key, whose bytes begin with ESC, is no Esc, and keys
// typed during a sort are type-ahead for the completion prompt.
TEST(SortDemo, EscStopsASortAndAnArrowKeyDoesNot) {
    Demo demo;
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    const std::string done = "Sort Completed. Press Enter to Continue.";

    // A whole sort, with an arrow and two letters typed ahead of it.
    demo.term.Send("1\r\x1b[Axy");
    ASSERT_TRUE(demo.term.WaitForRow(DoneRow, done + "xy", 30s)) << demo.term.ScreenText();
    demo.term.Send("\r");
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    const std::string timed_row = demo.term.RowText(8);
    ASSERT_TRUE(std::regex_match(timed_row, std::regex(Indent + R"(1\) Bubble Sort         \d+\.\d{5})")))
        << timed_row;

    // At 20 ms a row the next one would take minutes.
    demo.term.Send("10\r");
    ASSERT_TRUE(demo.Answer(17, Indent + "Enter Delay (milliseconds):", "20")) << demo.term.ScreenText();
    ASSERT_TRUE(demo.term.WaitForRow(14, Indent + "10) Set Delay Value (Setting = 20 ms)")) << demo.term.ScreenText();
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    demo.term.Send("1\r");
    ASSERT_TRUE(demo.term.WaitFor([&] { return ReadChart(demo.term).has_value(); })) << demo.term.ScreenText();
    demo.term.Send("\x1b[A");
    demo.term.Send("\x1bOB");
    demo.term.WaitFor([] { return false; }, 500ms);
    EXPECT_TRUE(ReadChart(demo.term).has_value()) << "the arrows stopped the sort:\n" << demo.term.ScreenText();

    demo.term.Send("\x1b");
    ASSERT_TRUE(demo.WaitForMenu()) << demo.term.ScreenText();
    EXPECT_EQ(demo.term.RowText(8), timed_row);
    std::vector<std::string> menu = MenuRows("FALSE", 20);
    menu[7] = timed_row;
    ExpectRows(demo.term, menu, White);
    for (int row = 17; row <= 50; ++row) EXPECT_EQ(demo.term.RowText(row), "") << "row " << row;
    EXPECT_EQ(demo.term.CursorColumn(), static_cast<int>(Prompt.size()) + 1) << "nothing typed at the menu";

    demo.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    ExpectTerminalGivenBack(demo);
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
        EXPECT_FALSE(demo.term.IsAltScreen()) << c.name;
        EXPECT_EQ(DiffModes(demo.before, demo.term.SlaveModes()), "") << c.name;
    }
}

}  // namespace
}  // namespace sortdemo::e2e
