// What real terminals do and libvterm's defaults hide: the terminal's own
// colours may be light, it may not take UTF-8, it may not answer, its
// terminfo may ask for padding, and the locale may write numbers with a
// decimal comma.
#include <gtest/gtest.h>

#include <regex>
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
