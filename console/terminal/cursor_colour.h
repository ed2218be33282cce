// The cursor's colour while the program runs and after: light grey on the
// black screen, as on the PC, wherever the terminal can be given its own
// colour back, and left alone where it cannot.
#pragma once

#include <optional>
#include <string>

namespace sortdemo::terminal {

// What the terminal offers to set its cursor's colour and to give it back.
struct CursorColourWays {
    // The code that sets the cursor's colour, with Marker where the colour
    // goes: the entry's Cs, or OSC 12 for a terminal that speaks xterm's
    // colour codes; empty for one that would show them as text.
    std::string set;
    // The entry's Cr, which gives the cursor the terminal's own colour
    // back; empty where the entry has not both Cs and Cr.
    std::string reset;
    // The palette index of the terminal's text colour, where the terminal
    // said it in COLORFGBG and takes an index as a cursor colour (urxvt):
    // its cursor, left to itself, is drawn in that colour.
    std::optional<std::string> text_index;

    static constexpr char Marker = '\x01';
};

// The ways for this terminal: the entry's Cs and Cr as tputs sends them
// (Cs with Marker as its colour), whether the terminal speaks OSC colour
// codes, and $TERM and $COLORFGBG.
CursorColourWays CursorColourWaysFor(const std::string& cs, const std::string& cr, bool speaks_osc,
                                     const char* term, const char* colorfgbg);

// The codes that turn the cursor light grey and that give it back; empty
// where it is left alone.
struct CursorColourPlan {
    std::string grey;
    std::string back;
    bool operator==(const CursorColourPlan&) const = default;
};

// What the answers to OSC 12 ? (the cursor's colour) and OSC 10 ? (the
// text's) make of the ways.  The colour the terminal said comes back as it
// said it, and nothing after it: a reset right after would be redundant,
// and mlterm swallows what follows one.  Without an answer, the entry's Cr
// gives it back, or else the text's palette index.
CursorColourPlan PlanCursorColour(const CursorColourWays& ways, const std::optional<std::string>& cursor_answer,
                                  const std::optional<std::string>& text_answer);

}  // namespace sortdemo::terminal
