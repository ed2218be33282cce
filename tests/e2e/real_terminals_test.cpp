// What real terminals do and libvterm's defaults hide: the terminal's own
// colours may be light, it may not take UTF-8, it may not answer, its
// terminfo may ask for padding, and the locale may write numbers with a
// decimal comma.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <signal.h>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"
#include "tests/support/locales.h"

namespace sortdemo::e2e {
namespace {

// Every cell of the 80x50 screen has this background, or the first one
// that does not.
AssertionResult EveryCellOn(const PtyTerminal& term, int bg, int rows = 50) {
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= 80; ++col)
            if (const CellInfo cell = term.Cell(col, row); cell.bg != bg)
                return AssertionFailure() << "the cell at " << col << "," << row << " ('" << cell.text
                                          << "') has background " << cell.bg << ", not " << bg;
    return AssertionSuccess();
}

TEST(RealTerminals, TheFullScreenIsBlackOnALightTerminalAndTheExitScreenIsNot) {
    Demo demo(DemoOptions(), Emulation{.lightDefaults = true});
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    EXPECT_TRUE(EveryCellOn(demo.term, 0));

    demo.term.Send("1\r");
    ASSERT_TRUE(SortCompleted(demo.term));
    EXPECT_TRUE(EveryCellOn(demo.term, 0));

    demo.term.Send("\r");
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    demo.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(demo));
    EXPECT_TRUE(RowsRead(demo.term, 1, ExitRows()));
    EXPECT_TRUE(EveryCellOn(demo.term, DefaultColour));
}

std::vector<std::string> LineDrawnExitRows() {
    std::vector<std::string> rows = LineDrawnMenuTop();
    rows.insert(rows.begin() + 3, Indent + "│" + std::string(61, ' ') + "│▒");
    rows.push_back("");
    rows.push_back(Ended);
    return rows;
}

// The probe's character, which the program writes once the terminal has
// said where the cursor is.
const std::string Probe = "\xc3\xa9";

// Bytes of 0x80 and above outside the probe, with where the first one is.
AssertionResult NoHighBytesBeyondTheProbe(const std::string& log) {
    std::string rest = log;
    // The probe's character, and the glyphs it asks the terminal to repeat,
    // up to the question of the device attributes that ends it.
    if (const std::size_t at = rest.find(Probe); at != std::string::npos)
        rest.erase(at, std::min(rest.find("\x1b[c", at), rest.size()) - at);
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (static_cast<unsigned char>(rest[i]) >= 0x80)
            return AssertionFailure() << "byte 0x" << std::hex << (static_cast<unsigned>(rest[i]) & 0xff)
                                      << " at " << std::dec << i << " of " << rest.size() << ": ..."
                                      << rest.substr(i > 20 ? i - 20 : 0, 40) << "...";
    return AssertionSuccess();
}

TEST(RealTerminals, GlyphsFollowWhatTheTerminalTakes) {
    struct Case {
        std::string name;
        Emulation emulation;
        std::string lang;
        bool unicode;  // what the program should show
    };
    const std::vector<Case> cases = {
        {"UTF-8 terminal, LANG=C (as over SSH)", {}, "C", true},
        {"Latin-1 terminal, a UTF-8 locale", {.utf8 = false}, "C.UTF-8", false},
        {"Latin-1 terminal, LANG=C", {.utf8 = false}, "C", false},
        {"silent UTF-8 terminal, a UTF-8 locale", {.answers = false}, "C.UTF-8", true},
        {"silent terminal, LANG=C", {.answers = false}, "C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchOptions options = DemoOptions();
        options.env.push_back({"LANG", c.lang});
        options.env.push_back({"LC_ALL", std::nullopt});
        options.env.push_back({"LC_CTYPE", std::nullopt});
        options.keepRawLog = true;
        Demo demo(options, c.emulation);
        ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
        // The terminal's answer went nowhere near the prompt (once the rest
        // of the frame is in: a terminal that answers nothing is sent every
        // cell).
        EXPECT_TRUE(demo.term.WaitFor([&] { return demo.term.CursorColumn() == MenuInputColumn; }))
            << demo.term.CursorColumn();
        if (c.unicode) {
            EXPECT_TRUE(RowsRead(demo.term, 1, {Top, Title, Subtitle, Bottom, Shadow}));
        } else {
            EXPECT_TRUE(RowsRead(demo.term, 1, LineDrawnMenuTop()));
        }
        demo.term.Send("1\r");
        ASSERT_TRUE(SortCompleted(demo.term));
        const std::string bar = c.unicode ? BarGlyph : "@";
        EXPECT_EQ(demo.term.RowText(ChartRows).substr(0, bar.size()), bar);
        demo.term.Send("\r0\r");
        EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
        EXPECT_TRUE(RowsRead(demo.term, 1, c.unicode ? ExitRows() : LineDrawnExitRows()));
        if (!c.unicode) {
            EXPECT_TRUE(NoHighBytesBeyondTheProbe(demo.term.RawLog()));
        }
        // A terminal that does not answer is not shown the probe's character.
        if (!c.emulation.answers) {
            EXPECT_EQ(demo.term.RawLog().find("\xc3\xa9"), std::string::npos);
        }
    }
}

TEST(RealTerminals, PaddingInTerminfoIsNeverWrittenAsText) {
    LaunchOptions options = DemoOptions();
    options.env[0] = {"TERM", "vt100"};
    Demo demo(options);
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    demo.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(demo));
    std::vector<std::string> rows = ExitRows();
    rows.resize(50);
    EXPECT_TRUE(RowsRead(demo.term, 1, rows));
}

TEST(RealTerminals, TimesKeepTheirDecimalPointInACommaLocale) {
    const pty::CommaLocale comma = pty::FindCommaLocale();
    ASSERT_FALSE(comma.name.empty()) << "no locale with a decimal comma could be had";
    LaunchOptions options = DemoOptions();
    options.env.push_back({"LC_ALL", comma.name});
    if (!comma.path.empty()) options.env.push_back({"LOCPATH", comma.path});
    Demo demo(options);
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    EXPECT_TRUE(RowsRead(demo.term, 1, MenuRows()));
    demo.term.Send("1\r");
    ASSERT_TRUE(SortCompleted(demo.term));
    demo.term.Send("\r");
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    EXPECT_TRUE(std::regex_match(demo.term.RowText(8), std::regex(BubbleTimed))) << demo.term.RowText(8);
    demo.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
}

}  // namespace
}  // namespace sortdemo::e2e

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

// Where the last of these bytes is in the log; -1 if nowhere.
long LastOf(const std::string& log, const std::string& bytes) {
    const std::size_t at = log.rfind(bytes);
    return at == std::string::npos ? -1 : static_cast<long>(at);
}

const std::string CursorLightGrey = "\x1b]12;rgb:aa/aa/aa\x07";
const std::string CursorOwnColour = "\x1b]112\x07";

// On a black screen a terminal whose cursor is its own dark foreground
// shows no cursor; the program's is light grey while it runs, and the
// terminal's own colour comes back on every way out and around a suspend.
TEST(RealTerminals, TheCursorIsLightGreyWhileTheProgramRunsAndTheTerminalsOwnAfter) {
    struct Case {
        std::string name;
        std::function<void(Demo&)> leave;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"0 at the menu", [](Demo& s) { s.term.Send("0\r"); }, "exited with 0"},
        {"Ctrl-C", [](Demo& s) { s.term.Send("\x03"); }, "killed by SIGINT"},
        {"SIGTERM mid-sort",
         [](Demo& s) {
             ASSERT_TRUE(StartSort(s.term, 1));
             s.term.Signal(SIGTERM);
         },
         "killed by SIGTERM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchOptions options = DemoOptions();
        options.keepRawLog = true;
        Demo s(options);
        ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
        EXPECT_GE(LastOf(s.term.RawLog(), CursorLightGrey), 0);
        c.leave(s);
        EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), c.status);
        EXPECT_GT(LastOf(s.term.RawLog(), CursorOwnColour), LastOf(s.term.RawLog(), CursorLightGrey));
    }

    LaunchOptions options = DemoOptions();
    options.keepRawLog = true;
    options.jobControl = true;
    Demo s(options);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("\x1a");
    ASSERT_TRUE(s.term.WaitForStop());
    EXPECT_GT(LastOf(s.term.RawLog(), CursorOwnColour), LastOf(s.term.RawLog(), CursorLightGrey)) << "stopped";
    s.term.Continue();
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_GT(LastOf(s.term.RawLog(), CursorLightGrey), LastOf(s.term.RawLog(), CursorOwnColour)) << "continued";
    s.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");

    // The Linux console would show the sequence as text: it gets none.
    options = DemoOptions();
    options.env[0] = {"TERM", "linux"};
    options.keepRawLog = true;
    Demo linux_console(options);
    ASSERT_TRUE(RowReads(linux_console.term, 16, MenuPrompt));
    linux_console.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(linux_console.term.WaitForExit()), "exited with 0");
    EXPECT_EQ(linux_console.term.RawLog().find("\x1b]1"), std::string::npos);
}

// A terminal that ignores OSC 112 (urxvt) keeps the light grey unless the
// program sets its own colour back: the cursor's as the terminal said it,
// or where it did not say, its text's, which is its cursor's unless the user
// set one.  A terminal that says neither (urxvt) has its cursor's colour
// left alone.  Each way out, the cursor has its own colour again.
TEST(RealTerminals, TheCursorGetsItsOwnColourBackWhateverTheTerminalSays) {
    using Answers = Emulation::ColourAnswers;
    struct Kind {
        std::string name;
        Emulation emulation;
        bool turned_grey;
    };
    const std::vector<Kind> kinds = {
        {"says both colours, resets (xterm)", {.colourAnswers = Answers::TextAndCursor}, true},
        {"says its text's colour, ignores OSC 112",
         {.colourAnswers = Answers::TextOnly, .resetsCursorColour = false}, true},
        {"says neither colour, ignores OSC 112 (urxvt)",
         {.colourAnswers = Answers::None, .resetsCursorColour = false}, false},
    };
    struct Way {
        std::string name;
        std::function<void(PtyTerminal&)> leave;
        std::string status;
    };
    const std::vector<Way> ways = {
        {"0 at the menu", [](PtyTerminal& t) { t.Send("0\r"); }, "exited with 0"},
        {"SIGTERM mid-sort",
         [](PtyTerminal& t) {
             ASSERT_TRUE(StartSort(t, 1));
             t.Signal(SIGTERM);
         },
         "killed by SIGTERM"},
    };
    for (const Kind& kind : kinds) {
        for (const Way& way : ways) {
            SCOPED_TRACE(kind.name + ", " + way.name);
            Demo s(DemoOptions(), kind.emulation);
            ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
            EXPECT_EQ(s.term.CursorColour(), kind.turned_grey ? "rgb:aa/aa/aa" : "");
            way.leave(s.term);
            EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), way.status);
            const std::string after = s.term.CursorColour();
            EXPECT_TRUE(after.empty() || after == s.term.OwnCursorColour()) << after;
        }
    }
}

// tmux's status line makes an 80x50 window 80x49, and no request to grow it
// helps: inside tmux the message of a window one row short says so.
TEST(RealTerminals, InsideTmuxAWindowOneRowShortIsExplained) {
    const std::vector<std::string> tmux_rows = {
        "tmux's status line takes a row: turn it off with `tmux set status off`,",
        "or make the window 51 rows.",
    };
    for (const bool in_tmux : {true, false}) {
        SCOPED_TRACE(in_tmux ? "inside tmux" : "outside tmux");
        PtyTerminal term(80, 49);
        LaunchOptions options = DemoOptions();
        options.env.push_back({"TMUX", in_tmux ? std::optional<std::string>("/tmp/tmux-0/default,1,0") : std::nullopt});
        term.Start(SORTDEMO_BINARY, options);
        std::vector<std::string> rows = TooSmallRows(80, 49);
        if (in_tmux) {
            rows.push_back("");
            rows.insert(rows.end(), tmux_rows.begin(), tmux_rows.end());
        }
        EXPECT_TRUE(term.WaitFor([&] { return RowsRead(term, 1, rows) && term.RowText(9).empty(); }))
            << term.ScreenText();
        term.Send("\x03");
        EXPECT_EQ(DescribeWaitStatus(term.WaitForExit()), "killed by SIGINT");
    }
}

}  // namespace
}  // namespace sortdemo::e2e
