// The built program on windows of the desktop's sizes, read by libvterm:
// the whole demo at 80x24 and 80x30 with the chart at half height and at
// 80x50 one bar a row, a window resized across 50 rows mid-sort, and the
// window's title named while the program runs and given back on every way
// out.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

inline constexpr char Upper[] = "▀", Lower[] = "▄", Full[] = "█";

// The program on a window of `rows` rows.
struct Window {
    PtyTerminal term;
    termios before{};
    Window(int rows, const LaunchOptions& options = DemoOptions(), const Emulation& emulation = {})
        : term(80, rows, emulation), before(term.SlaveModes()) {
        term.Start(SORTDEMO_BINARY, options);
    }
};

// Whether the chart's rows hold only the half and full blocks in the
// bars' colours, bar 45 alone in the upper half of row 23, and nothing
// under the chart but `under` from row 24 on.
AssertionResult ShowsHalfChart(PtyTerminal& term, const std::vector<std::string>& under) {
    for (int row = 1; row <= 23; ++row) {
        for (int col = 1; col <= 72; ++col) {
            const CellInfo cell = term.Cell(col, row);
            if (cell.text == " ") continue;
            if (cell.text != Upper && cell.text != Lower && cell.text != Full && cell.text != "◄")
                return AssertionFailure() << "row " << row << " column " << col << " holds '" << cell.text << "'\n"
                                          << term.ScreenText();
            if (cell.text != "◄" && (cell.fg < 1 || cell.fg > 14))
                return AssertionFailure() << "row " << row << " column " << col << " in colour " << cell.fg;
            if (row == 23 && cell.text != Upper && cell.text != "◄")
                return AssertionFailure() << "row 23 column " << col << " holds '" << cell.text << "'";
        }
    }
    return RowsRead(term, 24, under);
}

// The same whole sort, with a pause, counts and the completion prompt, at
// 80x24 and 80x30: the menu as at 80x50, the lines under the chart as the
// rows allow, and the exit screen.
TEST(WindowFit, AWholeSortAtHalfHeight) {
    const std::string paused = PausedLine;
    for (const int rows : {24, 30}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        Window w(rows);
        ASSERT_TRUE(RowReads(w.term, 16, MenuPrompt)) << w.term.ScreenText();
        EXPECT_TRUE(RowsRead(w.term, 1, MenuRows()));
        EXPECT_EQ(FirstNonEmptyRow(w.term, 17, rows), 0);
        w.term.Send("10\r");
        ASSERT_TRUE(RowReads(w.term, 17, DelayPrompt));
        w.term.Send("2\r");
        ASSERT_TRUE(RowReads(w.term, 16, MenuPrompt));
        w.term.Send("1\r");
        // Paused by a step, with the counts on: at 24 rows the paused line
        // alone, at 30 the four lines of rows 47 to 50.
        w.term.Send("nc");
        ASSERT_TRUE(w.term.WaitFor([&] {
            return w.term.RowText(rows == 24 ? 24 : 26) == paused &&
                   (rows == 24 || w.term.RowText(25).starts_with("Pass "));
        })) << w.term.ScreenText();
        EXPECT_TRUE(ShowsHalfChart(w.term, {rows == 24 ? paused : ""}));
        if (rows == 30) {
            EXPECT_EQ(w.term.RowText(27), "Delay per row: 2 ms");
        }
        int marks = 0;
        for (int row = 1; row <= 23; ++row) marks += w.term.RowText(row).find("◄") != std::string::npos;
        EXPECT_GE(marks, 1) << w.term.ScreenText();
        // On at full speed to the completion prompt, under the chart.
        w.term.Send("+++++ ");
        ASSERT_TRUE(RowReads(w.term, 24, Done, SortTimeout)) << w.term.ScreenText();
        EXPECT_TRUE(ShowsHalfChart(w.term, {Done}));
        if (rows == 30) {
            EXPECT_TRUE(w.term.RowText(25).starts_with("Pass ")) << "the run's totals";
        }
        EXPECT_EQ(w.term.CursorRow(), 24);
        w.term.Send("\r");
        ASSERT_TRUE(RowReads(w.term, 16, MenuPrompt)) << w.term.ScreenText();
        EXPECT_TRUE(w.term.RowText(8).starts_with(Indent + "1) Bubble Sort         ")) << w.term.RowText(8);
        w.term.Send("0\r");
        EXPECT_EQ(DescribeWaitStatus(w.term.WaitForExit()), "exited with 0");
        EXPECT_TRUE(RowsRead(w.term, 1, ExitRows())) << w.term.ScreenText();
    }
}

// At 80x50 the chart is one bar a row, as it always was.
TEST(WindowFit, At80x50TheChartIsOneBarARow) {
    Window w(50);
    ASSERT_TRUE(RowReads(w.term, 16, MenuPrompt));
    w.term.Send("1\r");
    ASSERT_TRUE(RowReads(w.term, DoneRow, Done, SortTimeout)) << w.term.ScreenText();
    for (int row = 1; row <= ChartRows; ++row)
        ASSERT_EQ(w.term.RowText(row).find("☻"), 0u) << "row " << row << "\n" << w.term.ScreenText();
    w.term.Send("\r0\r");
    EXPECT_EQ(DescribeWaitStatus(w.term.WaitForExit()), "exited with 0");
}

// Shrunk below 50 rows mid-sort and grown again, the program draws the
// other layout each time and the sort goes on to its prompt.
TEST(WindowFit, AResizeAcross50RowsMidSortRedrawsTheOtherLayout) {
    Window w(50);
    ASSERT_TRUE(RowReads(w.term, 16, MenuPrompt));
    w.term.Send("10\r");
    ASSERT_TRUE(RowReads(w.term, 17, DelayPrompt));
    w.term.Send("1\r");
    ASSERT_TRUE(RowReads(w.term, 16, MenuPrompt));
    w.term.Send("1\r");
    ASSERT_TRUE(w.term.WaitFor([&] { return w.term.RowText(45).find("☻") == 0; })) << w.term.ScreenText();
    w.term.Resize(80, 26);
    ASSERT_TRUE(w.term.WaitFor([&] { return ShowsHalfChart(w.term, {"", "", ""}); })) << w.term.ScreenText();
    w.term.Send(" ");
    ASSERT_TRUE(RowReads(w.term, 24, PausedLine)) << w.term.ScreenText();
    EXPECT_EQ(w.term.RowText(25), "Delay per row: 1 ms");
    w.term.Resize(80, 50);
    ASSERT_TRUE(RowReads(w.term, PausedRow, PausedLine)) << w.term.ScreenText();
    EXPECT_EQ(w.term.RowText(45).find("☻"), 0u);
    w.term.Send("+ ");
    ASSERT_TRUE(RowReads(w.term, DoneRow, Done, SortTimeout)) << w.term.ScreenText();
    w.term.Send("\r0\r");
    EXPECT_EQ(DescribeWaitStatus(w.term.WaitForExit()), "exited with 0");
}

// --- The window's title ---------------------------------------------------------

struct TitleCase {
    const char* name;
    const char* term;
    bool stack;                // the terminal keeps a title stack
    std::string while_running;  // the title while the program runs
    std::string after;          // and once it has left
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

const std::string Shell = "the shell's title";
const TitleCase TitleCases[] = {
    // xterm's entries push the title with the alternate screen.
    {"XtermEntry", "xterm-256color", true, "Sort Demo", Shell},
    // tsl and fsl, and the title pushed by the program itself.
    {"KittyEntry", "xterm-kitty", true, "Sort Demo", Shell},
    {"TmuxEntry", "tmux-256color", true, "Sort Demo", Shell},
    // Without a stack the demo's title is cleared, at least (dsl).
    {"KittyEntryWithoutAStack", "xterm-kitty", false, "Sort Demo", ""},
    // Neither tsl nor a claim of xterm: the title is left alone.
    {"ScreenEntry", "screen-256color", true, Shell, Shell},
};

struct WayOut {
    const char* name;
    std::function<void(Window&)> leave;
    const char* status;
};

const WayOut WaysOut[] = {
    {"Quit", [](Window& w) { w.term.Send("0\r"); }, "exited with 0"},
    {"CtrlC", [](Window& w) { w.term.Send("\x03"); }, "killed by SIGINT"},
    {"Sigterm", [](Window& w) { w.term.Signal(SIGTERM); }, "killed by SIGTERM"},
    {"Crash", [](Window& w) { w.term.Signal(SIGSEGV); }, "killed by SIGSEGV"},
};

class WindowTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitle, NamesTheDemoWhileItRunsAndIsGivenBackEveryWayOut) {
    const TitleCase& c = GetParam();
    for (const WayOut& way : WaysOut) {
        SCOPED_TRACE(way.name);
        LaunchOptions options = DemoOptions();
        options.env[0].second = c.term;
        ASSERT_TRUE(ReadyForACrash(options));
        options.jobControl = true;
        Window w(30, options, Emulation{.titleStack = c.stack});
        ASSERT_TRUE(RowReads(w.term, 16, MenuPrompt)) << w.term.ScreenText();
        EXPECT_EQ(w.term.Title(), c.while_running);
        // Suspended, the title is the shell's; continued, the demo's.
        w.term.Send("\x1a");
        ASSERT_TRUE(w.term.WaitForStop());
        EXPECT_EQ(w.term.Title(), c.after);
        w.term.Continue();
        ASSERT_TRUE(RowReads(w.term, 16, MenuPrompt)) << w.term.ScreenText();
        EXPECT_EQ(w.term.Title(), c.while_running);
        way.leave(w);
        EXPECT_EQ(DescribeWaitStatus(w.term.WaitForExit()), way.status);
        EXPECT_EQ(w.term.Title(), c.after);
        EXPECT_EQ(w.term.TitlesPushed(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, WindowTitle, testing::ValuesIn(TitleCases),
                         [](const testing::TestParamInfo<TitleCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace sortdemo::e2e
