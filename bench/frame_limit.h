// The fewest bytes that any stream of xterm-256color's codes can take to
// turn each frame of a run into the next, as a terminal that has them all
// would show it: a shortest path over the codes the entry offers (the
// cursor addressed, moved by row and column, up and down, by CR, LF and
// backspace; the 16 colours; each glyph in UTF-8; REP of the glyph just
// written, where allowed; EL and ECH in the pen's black; a scroll region,
// scrolled a row down by RI on its top row or up by LF on its bottom row,
// the blank row coming in in the pen's black).  Each changed row is drawn
// in one pass from left to right and the rows in any order (every order of
// up to four rows); where no more than four rows change, a run of
// neighbouring ones among them may first be made the region and scrolled
// once, either way, its rows then drawn in the region or after it is the
// whole screen again, which each frame ends with (setting and resetting
// the region home the cursor).  The cursor and the pen carry from one
// frame to the next, and the path is the cheapest over the whole run, as if
// the stream knew the frames to come.  A blank looks the same in any
// colour.
#pragma once

#include <cstdint>
#include <vector>

#include "console/cell_screen.h"

namespace sortdemo::bench {

class FrameLimit {
public:
    // With REP or without; the terminal shows `shown` at first, the cursor
    // and the pen not known.
    FrameLimit(bool repeat, const Frame& shown);
    // The next frame.
    void Next(const Frame& frame);
    // The fewest bytes for all the frames so far.
    std::uint64_t Bytes() const;

    // Where the cursor and the pen can be between frames, and the fewest
    // bytes to have them so.
    struct State {
        int row;  // 0: not known
        int col;  // 0: not known
        int pen;  // -1: not known
        std::uint64_t bytes;
    };

    // Rows top to bottom as the scroll region, scrolled a row down (RI on
    // its top row) or up (LF on its bottom row).
    struct Scroll {
        int top;
        int bottom;
        bool down;
    };

private:
    std::vector<State> DrawRow(const std::vector<State>& from, const Cell* want, const Cell* have, int row) const;
    std::vector<State> Scrolled(const std::vector<State>& from, const Scroll& scroll) const;
    void Plans(const std::vector<int>& rows, const Frame& frame, const Scroll* scroll, std::vector<State>& after) const;

    bool repeat_;
    Frame shown_;
    std::vector<State> states_;
};

// The finder on frames whose least is counted by hand: prints what it
// found against the count; whether they agree.
bool LimitKnownCases();

// Bytes of a cursor move on xterm-256color from (row, col) to (to_row,
// to_col), 1-based; row or col 0 where not known.
int MoveBytes(int row, int col, int to_row, int to_col);

}  // namespace sortdemo::bench
