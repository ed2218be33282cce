// What the terminfo database says of the terminal: whether the program can
// run on it, and the strings the program writes itself, outside curses
// (before curses starts, after it stops, in a crash).
#pragma once

#include <optional>
#include <string>

namespace sortdemo::terminal {

// Whether $TERM names a terminal that the database knows and that can
// address the cursor; if not, `problem` says what to do.
bool CheckTerminal(std::string& problem, int out_fd);

// Capabilities as tputs sends them, padding worked out; empty where the
// terminal has none.
struct TerminalStrings {
    std::string enter_alternate;  // smcup
    std::string leave_alternate;  // rmcup
    std::string clear;            // clear
    std::string plain;            // sgr0 and op: no attributes, the terminal's own colours
    std::string show_cursor;      // cnorm
    std::string enter_acs;        // smacs, enacs before it: into the line-drawing set
    std::string leave_acs;        // rmacs
    std::string line_drawing_map; // acsc: pairs of a line-drawing name and the byte that draws it
    // The cursor's colour asked, set to the PC's light grey, and the
    // terminal's own given back (OSC 12 and OSC 112, which terminals that do
    // not know them ignore); empty on the Linux console, which would show
    // them as text.
    std::string cursor_colour_query;
    std::string cursor_colour;
    std::string cursor_colour_back;

    // The strings for $TERM on `out_fd`; nothing if it is not known.
    static std::optional<TerminalStrings> Load(int out_fd);
};

}  // namespace sortdemo::terminal
