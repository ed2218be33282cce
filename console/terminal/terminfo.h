// What the terminfo database says of the terminal: whether the program can
// run on it, the codes the screen is drawn with, and the strings written
// around the full screen (taking it, giving it back, in a crash).
#pragma once

#include <optional>
#include <string>

#include "console/frame_writer.h"
#include "console/terminal/cursor_colour.h"
#include "console/terminal/utf8_probe.h"

namespace sortdemo::terminal {

// Whether $TERM names a terminal that the database knows and that can
// address the cursor; if not, `problem` says what to do.
bool CheckTerminal(std::string& problem, int out_fd);

// Capabilities without their padding, which is never sent nor slept for;
// empty where the terminal has none.
struct TerminalStrings {
    std::string enter_alternate;  // smcup
    std::string leave_alternate;  // rmcup
    std::string clear;            // clear
    std::string plain;            // sgr0 and op: no attributes, the terminal's own colours
    std::string show_cursor;      // cnorm
    // The cursor's colour and the text's asked (OSC 12 and OSC 10;
    // terminals that do not know them ignore them), and the ways to set and
    // give back the cursor's colour; none on the Linux console, which would
    // show them as text.
    std::string cursor_colour_query;
    CursorColourWays cursor_colour;
    // The window's title: set between title_start and title_end (the
    // entry's tsl and fsl, or xterm's OSC 2 where $TERM claims xterm; none
    // where neither), and given back by title_clear (dsl) and title_pop.
    // xterm's own entries push the title with the alternate screen and pop
    // it on leaving (smcup, rmcup); elsewhere the terminal is asked to keep
    // it on its title stack (title_push, title_pop: xterm's, which tmux and
    // kitty keep too), which one without the stack ignores.
    std::string title_start;
    std::string title_end;
    std::string title_clear;
    std::string title_push;
    std::string title_pop;

    // The strings for $TERM on `out_fd`; nothing if it is not known.
    static std::optional<TerminalStrings> Load(int out_fd);
};

// The codes to draw the full screen with on $TERM: every cell on black
// where the terminal has colours and NO_COLOR does not ask for none (colours
// 8 to 15 as bold where it has only 8, or none), the glyphs as UTF-8 or from
// its line-drawing set and ASCII.  Of the
// codes that not every terminal has, only those `seen` says it has: REP
// after the glyphs it was seen to repeat, the column and row addressed and
// the moves along and up that it made, and the erases where it says it is a
// VT100 or later (ECH a VT220) and they blank in black, and the scroll
// region where it scrolled one and the erases are used.  The line feed,
// carriage return and backspace are every terminal's.  Nothing if the
// terminal is not known or cannot address the cursor.
std::optional<ScreenCodes> LoadScreenCodes(int out_fd, bool utf8, const TerminalSeen& seen);

}  // namespace sortdemo::terminal
