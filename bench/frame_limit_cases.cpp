// The limit finder on frames whose least is counted by hand.
#include <cstdio>

#include "bench/frame_limit.h"
#include "console/cell_screen.h"

namespace sortdemo::bench {

bool LimitKnownCases() {
    CellScreen blank;
    blank.SetForeground(7);
    blank.Clear();
    CellScreen bar = blank;
    bar.SetForeground(1);
    bar.MoveCursor(1, 1);
    for (int i = 0; i < 5; ++i) bar.WriteCell(2);
    // Five ☻ in blue from nowhere: the address (ESC [ 1 ; 1 H, 6), the
    // colour (5), the glyph (3) and REP 4 (ESC [ 4 b, 4), or the glyph
    // five times.
    FrameLimit with(true, blank.Cells()), without(false, blank.Cells());
    with.Next(bar.Cells());
    without.Next(bar.Cells());
    // Then the bar down a row and one shorter: CR and EL blank the first
    // row (4), LF (1), the glyph and REP 3 (7).
    CellScreen moved = blank;
    moved.SetForeground(1);
    moved.MoveCursor(1, 2);
    for (int i = 0; i < 4; ++i) moved.WriteCell(2);
    with.Next(moved.Cells());
    bool ok = with.Bytes() == 18 + 12 && without.Bytes() == 26;
    std::printf("limit finder on hand-counted frames: %llu bytes (counted 30) with REP, %llu (counted 26) without: %s\n",
                static_cast<unsigned long long>(with.Bytes()), static_cast<unsigned long long>(without.Bytes()),
                ok ? "right" : "WRONG");

    // Ten ☻ in blue on row 2 and two in red on row 3, exchanged, the pen
    // not known: the pen red (ESC [ 3 1 m, 5), rows 2 and 3 the region
    // (ESC [ 2 ; 3 r, 6, the cursor home), a line feed to row 2 (1), RI
    // there (ESC M, 2): the blue bar is on row 3 and row 2 blank; the two
    // red glyphs (6), the region the whole screen again (ESC [ r, 3).  Any
    // stream writes the red glyphs (6; REP of one is longer) in red (5);
    // drawing the blue bar again takes 12 even with REP (the colour, the
    // glyph, ESC [ 9 b), as many as the scroll and its moves, and leaves
    // the blue on row 2 to erase and the cursor to address.
    const auto two_bars = [&](int blue_row, int red_row) {
        CellScreen screen = blank;
        screen.SetForeground(1);
        screen.MoveCursor(1, blue_row);
        for (int i = 0; i < 10; ++i) screen.WriteCell(2);
        screen.SetForeground(4);
        screen.MoveCursor(1, red_row);
        for (int i = 0; i < 2; ++i) screen.WriteCell(2);
        return screen;
    };
    FrameLimit scroll_with(true, two_bars(2, 3).Cells()), scroll_without(false, two_bars(2, 3).Cells());
    scroll_with.Next(two_bars(3, 2).Cells());
    scroll_without.Next(two_bars(3, 2).Cells());
    const bool scroll_ok = scroll_with.Bytes() == 23 && scroll_without.Bytes() == 23;
    std::printf("and on an exchange scrolled: %llu bytes with REP, %llu without (counted 23 each): %s\n",
                static_cast<unsigned long long>(scroll_with.Bytes()),
                static_cast<unsigned long long>(scroll_without.Bytes()), scroll_ok ? "right" : "WRONG");
    return ok && scroll_ok;
}

}  // namespace sortdemo::bench
