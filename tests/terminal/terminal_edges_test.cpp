// What the program makes of what a terminal offers and says at its edges:
// the cursor's colour set and given back, and what takes the rows of a
// window too short inside a terminal multiplexer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/terminal/cursor_colour.h"
#include "console/terminal/status_line.h"

namespace sortdemo::terminal {
namespace {

const std::string Cs = std::string("\x1b]12;") + CursorColourWays::Marker + "\x07";
const std::string Cr = "\x1b]112\x07";
const std::string Grey = "\x1b]12;rgb:aa/aa/aa\x07";
std::string Osc12(const std::string& colour) { return "\x1b]12;" + colour + "\x07"; }

// Every kind of entry against every kind of answer: the grey is set only
// where it can be given back, the colour said comes back as said and alone,
// and without an answer the entry's Cr, or urxvt's own text colour.
TEST(CursorColour, SetWhereItCanBeGivenBackAndGivenBackAsTheTerminalSaid) {
    struct Entry {
        const char* name;
        CursorColourWays ways;
    };
    const Entry entries[] = {
        {"Cs and Cr (xterm-256color, tmux-256color)", CursorColourWaysFor(Cs, Cr, true, "tmux-256color", nullptr)},
        {"Cs alone", CursorColourWaysFor(Cs, "", true, "xterm-256color", nullptr)},
        {"neither (mlterm, screen)", CursorColourWaysFor("", "", true, "mlterm", "0;15")},
        {"neither, COLORFGBG (urxvt)", CursorColourWaysFor("", "", true, "rxvt-unicode-256color", "0;default;15")},
        {"the Linux console", CursorColourWaysFor("", "", false, "linux", nullptr)},
    };
    struct Answer {
        const char* name;
        std::optional<std::string> cursor, text;
    };
    const Answer answers[] = {
        {"both said", "rgb:1111/2222/3333", "rgb:4444/5555/6666"},
        {"the text's alone (mlterm)", std::nullopt, "rgb:4444/5555/6666"},
        {"neither", std::nullopt, std::nullopt},
        {"an answer that is not text", std::string("rgb:1\x1b[2J"), std::nullopt},
    };
    // By entry, then answer: the grey's code (empty: none) and the give-back.
    const std::vector<std::vector<CursorColourPlan>> expected = {
        {{Grey, Osc12("rgb:1111/2222/3333")}, {Grey, Osc12("rgb:4444/5555/6666")}, {Grey, Cr}, {Grey, Cr}},
        {{Grey, Osc12("rgb:1111/2222/3333")}, {Grey, Osc12("rgb:4444/5555/6666")}, {}, {}},
        {{Grey, Osc12("rgb:1111/2222/3333")}, {Grey, Osc12("rgb:4444/5555/6666")}, {}, {}},
        {{Grey, Osc12("rgb:1111/2222/3333")}, {Grey, Osc12("rgb:4444/5555/6666")}, {Grey, Osc12("0")},
         {Grey, Osc12("0")}},
        {{}, {}, {}, {}},
    };
    for (std::size_t e = 0; e < std::size(entries); ++e) {
        for (std::size_t a = 0; a < std::size(answers); ++a) {
            SCOPED_TRACE(std::string(entries[e].name) + ", " + answers[a].name);
            const CursorColourPlan plan = PlanCursorColour(entries[e].ways, answers[a].cursor, answers[a].text);
            EXPECT_EQ(plan.grey, expected[e][a].grey);
            EXPECT_EQ(plan.back, expected[e][a].back);
            EXPECT_EQ(plan.back.find(Cr + Cr), std::string::npos);
        }
    }
}

// The entry's own Cs is used as it is (with its own ending), and only one
// with the colour in one place; COLORFGBG counts only from urxvt, and only
// as one of the 16 colours.
TEST(CursorColour, TheEntrysCodesAndUrxvtsColoursAreTakenOnlyAsTheyCanBeUsed) {
    const std::string st_ended = std::string("\x1b]12;") + CursorColourWays::Marker + "\x1b\\";
    EXPECT_EQ(PlanCursorColour(CursorColourWaysFor(st_ended, Cr, true, "xterm", nullptr), std::nullopt, std::nullopt),
              (CursorColourPlan{"\x1b]12;rgb:aa/aa/aa\x1b\\", Cr}));
    const std::string twice = Cs + CursorColourWays::Marker;
    EXPECT_EQ(CursorColourWaysFor(twice, Cr, true, "xterm", nullptr).reset, "") << "a Cs that cannot be filled in";
    struct Case {
        const char* term;
        const char* colorfgbg;
        std::optional<std::string> index;
    };
    const Case cases[] = {
        {"rxvt-unicode-256color", "15;default;0", "15"}, {"rxvt", "7;0", "7"},
        {"rxvt-unicode", "default;default;0", std::nullopt}, {"rxvt-unicode", "16;0", std::nullopt},
        {"rxvt-unicode", "", std::nullopt},          {"rxvt-unicode", nullptr, std::nullopt},
        {"xterm-256color", "0;15", std::nullopt},    {"screen", "0;15", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " COLORFGBG=" + (c.colorfgbg ? c.colorfgbg : "(unset)"));
        EXPECT_EQ(CursorColourWaysFor("", "", true, c.term, c.colorfgbg).text_index, c.index);
    }
}

TEST(StatusLine, TmuxsAnswerIsReadOrRefused) {
    const std::optional<TmuxPane> on = ReadTmuxPane("/dev/pts/3 on 49 49");
    ASSERT_TRUE(on);
    EXPECT_EQ(on->tty, "/dev/pts/3");
    EXPECT_EQ(on->status_lines, 1);
    EXPECT_EQ(on->pane_height, 49);
    EXPECT_EQ(on->window_height, 49);
    EXPECT_EQ(ReadTmuxPane("/dev/pts/3 off 49 49")->status_lines, 0);
    EXPECT_EQ(ReadTmuxPane("/dev/pts/3 3 47 47")->status_lines, 3);
    for (const char* wrong : {"", "/dev/pts/3 on 49", "/dev/pts/3 maybe 49 49", "/dev/pts/3 on 49 49 x",
                              "/dev/pts/3 9 41 41", "no server running on /tmp/tmux-0/default"})
        EXPECT_FALSE(ReadTmuxPane(wrong)) << wrong;
}

// tmux's status line is named only where tmux draws the program's terminal
// and its status line is what is missing; GNU screen's lines where the
// program's terminal is not a tmux pane.
TEST(StatusLine, WhatTakesTheRowsIsNamedOnlyWhereItIsTheCause) {
    const std::string tty = "/dev/pts/7";
    const TmuxPane status_on{tty, 1, 49, 49}, status_off{tty, 0, 49, 49}, two_lines{tty, 2, 48, 48},
        split{tty, 1, 24, 49}, other_pane{"/dev/pts/2", 1, 49, 49};
    struct Case {
        const char* name;
        WindowSize size;
        Surroundings around;
        RowTaker taker;
    };
    const Case cases[] = {
        {"tmux, status on", {80, 49}, {true, false, tty, status_on}, {Multiplexer::Tmux, 1}},
        {"tmux, status on, a wider window", {120, 49}, {true, false, tty, status_on}, {Multiplexer::Tmux, 1}},
        {"tmux, two status lines", {80, 48}, {true, false, tty, two_lines}, {Multiplexer::Tmux, 2}},
        {"tmux, status off, a 49-row window", {80, 49}, {true, false, tty, status_off}, {}},
        {"tmux, status on, two rows short", {80, 48}, {true, false, tty, status_on}, {}},
        {"tmux, a split pane", {80, 24}, {true, false, tty, split}, {}},
        {"tmux, status on, too narrow", {79, 49}, {true, false, tty, status_on}, {}},
        {"tmux did not answer", {80, 49}, {true, false, tty, std::nullopt}, {}},
        {"GNU screen", {80, 49}, {false, true, tty, std::nullopt}, {Multiplexer::Screen, 1}},
        {"GNU screen, two rows short", {80, 48}, {false, true, tty, std::nullopt}, {}},
        {"GNU screen inside tmux", {80, 49}, {true, true, tty, other_pane}, {Multiplexer::Screen, 1}},
        {"tmux inside GNU screen, status off", {80, 49}, {true, true, tty, status_off}, {}},
        {"large enough", {80, 50}, {true, true, tty, status_on}, {}},
        {"neither", {80, 49}, {false, false, tty, std::nullopt}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(WhatTakesTheRows(c.size, c.around), c.taker) << c.name;
    // Where 24 rows are enough: the rows missing are counted from 24.
    const TmuxPane small_on{tty, 1, 23, 23};
    EXPECT_EQ(WhatTakesTheRows({80, 23}, {true, false, tty, small_on}, 24), (RowTaker{Multiplexer::Tmux, 1}));
    EXPECT_EQ(WhatTakesTheRows({80, 23}, {false, true, tty, std::nullopt}, 24), (RowTaker{Multiplexer::Screen, 1}));
    EXPECT_EQ(WhatTakesTheRows({80, 49}, {true, false, tty, status_on}, 24), RowTaker{});
}

}  // namespace
}  // namespace sortdemo::terminal
