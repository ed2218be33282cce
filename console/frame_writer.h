// The bytes that turn what a terminal shows into a new frame of the cell
// grid: only the cells that look different, a cursor move or a change of
// colour only where the terminal is not already there, and the terminal's
// erase and repeat where they cost fewer bytes than the cells themselves.
// The terminal console, the web console and the frame benchmark all draw
// with it; each gives it the codes of its own terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_screen.h"

namespace sortdemo {

// What a terminal is sent to draw, worked out once for it.  An empty string
// is a thing the terminal does not have, or that would show wrongly there;
// the writer then does without it.
struct ScreenCodes {
    // The cursor to column c, row r (1-based) of the 80x50 screen, at
    // [(r - 1) * ScreenColumns + c - 1].
    std::vector<std::string> move;
    // Indexed by n, 1 to 80: the cursor to column n of its row, n columns
    // on, n columns back.
    std::array<std::string, ScreenColumns + 1> column;
    std::array<std::string, ScreenColumns + 1> forward;
    std::array<std::string, ScreenColumns + 1> backward;
    std::string to_line_start;  // the cursor to column 1 of its row
    // The cursor a row down, its column kept; n rows up, to row n (each
    // indexed by n).
    std::string line_down;
    std::array<std::string, ScreenRows + 1> up;
    std::array<std::string, ScreenRows + 1> row;

    // Blanking the rest of the cursor's row, or n cells from the cursor
    // (indexed by n), in the pen's background; the cursor stays.  Empty
    // where the terminal would blank them in its own background instead.
    std::string erase_line;
    std::array<std::string, ScreenColumns + 1> erase_cells;
    // Draws the character just written n more times (indexed by n), after
    // the glyphs of the code page 437 codes marked in `repeats`: a terminal
    // may repeat some characters and not others (ASCII alone, say).
    std::array<std::string, ScreenColumns + 1> repeat;
    std::array<bool, 256> repeats{};
    // Blanks the whole window in the pen's background; the cursor may go
    // anywhere.
    std::string clear;
    // Rows t and t + 1 made the scroll region (indexed by t), and the whole
    // window made it again; either puts the cursor at the top left of the
    // window.  Within a region, `scroll_down` on its top row moves that
    // row's content to the row below and brings in a blank row above it,
    // `scroll_up` on its bottom row the other way; the cursor stays.  The
    // blank row is in the pen's background only where erases paint the pen,
    // and only then are these used.  Empty where the terminal was not seen
    // to do them.
    std::array<std::string, ScreenRows> region;
    std::string whole_region;
    std::string scroll_down;
    std::string scroll_up;
    // Whether clear and the erases blank in the pen's background: a blank
    // from them is then a blank like any other.
    bool erase_paints_pen = true;

    // The pen: `reset` takes off every attribute and sets the screen's
    // background (black where the terminal has colours) and PC colour 7,
    // so that no cell is left in the terminal's own foreground (a cursor
    // drawn as the cell's colours reversed would not show on a dark one);
    // `foreground[c]` then sets PC colour c.  Where colours 8 to 15 are 0
    // to 7 in bold, `bold` comes before them, and going back to 0 to 7
    // needs a reset.
    std::string reset;
    std::array<std::string, 16> foreground;
    bool bright_as_bold = false;
    std::string bold;
    // `background[c]` sets the pen's background to PC colour c (black again
    // for 0).  Empty where the terminal has no such background: a cell on it
    // is then drawn on black, and a half block (220, 223) on it as a full
    // block (219), both of its halves lit.
    std::array<std::string, 16> background;

    // Each code page 437 byte as the terminal draws it; those drawn from
    // its line-drawing set go between enter_ and leave_line_drawing.
    struct Glyph {
        std::string bytes;
        bool line_drawing = false;
    };
    std::array<Glyph, 256> glyphs;
    std::string enter_line_drawing;
    std::string leave_line_drawing;

    std::string hide_cursor;
    std::string show_cursor;

    // Whether a blank looks the same whatever its colour, as it does on a
    // screen of one background without underlines: such blanks are never
    // sent again for their colour alone.
    bool blanks_alike = true;
    // Whether writing the last cell of the window's last row scrolls the
    // screen (automatic margins without the delayed wrap); that cell is
    // then never written.
    bool scrolls_at_last_cell = false;
};

// The ECMA-48 codes that xterm, libvterm and xterm.js share: cursor
// addressing, erase, repeat of every glyph, the cursor shown and hidden,
// and the glyphs in UTF-8; `reset` and `foreground` make the pen, as in
// ScreenCodes.
ScreenCodes Ecma48Codes(std::string reset, const std::array<std::string, 16>& foreground,
                        const std::array<std::string, 16>& background = {});

// The scroll region and its scrolls as xterm, libvterm and xterm.js do
// them (DECSTBM, reverse index, line feed), added to `codes`.
void AddScrollRegion(ScreenCodes& codes);

// The bytes of a run of code page 437 text in these glyphs, in and out of
// the line-drawing set as needed and ending outside it.
std::string GlyphText(const ScreenCodes& codes, std::string_view cp437);

class FrameWriter {
public:
    explicit FrameWriter(ScreenCodes codes);

    // The window's size.  Forgets what the terminal shows, as Forget does.
    void SetWindow(int cols, int rows);
    // Forgets what the terminal shows: the next frame clears the window
    // and draws every cell, the pen and the cursor set afresh.
    void Forget();
    // The cursor was moved elsewhere (to ask the terminal where it is).
    void CursorMoved() { col_ = row_ = Unknown; }

    // Appends to `out` the bytes that turn what the terminal shows into
    // `grid`, the cursor at the grid's cursor and shown, or hidden; and
    // takes the frame as shown.  Cells past the window's edges are left
    // out.  Nothing is appended when the terminal already shows it all.
    // A few rows changed are drawn in the order that takes fewest bytes;
    // two neighbouring rows whose content moves from one to the other may
    // be scrolled within a region of their own, where that is shorter.  A
    // region set is always the whole window again by the frame's end.
    // The blank under a cursor shown has the colour of the text before it
    // (a terminal may draw the cursor in the colour of its cell).
    void Draw(const CellScreen& grid, bool cursor_visible, std::string& out);

    const ScreenCodes& Codes() const { return codes_; }

private:
    static constexpr int Unknown = 0;  // of the cursor's column and row
    // The pen is its foreground and background, Pen(foreground, background).
    static constexpr int NoPen = -1;
    static constexpr int ResetColour = 7;  // the pen's colour after a reset, on black
    static constexpr int Pen(int fore, int back) { return fore | back << 4; }
    static constexpr int PenFore(int pen) { return pen & 15; }
    static constexpr int PenBack(int pen) { return pen >> 4; }

    static constexpr int MostRowsOrdered = 3;  // changed rows whose every order is tried
    static constexpr std::uint8_t NoInk = 0xFF;

    // Rows `top` and `top` + 1 scrolled within a region of their own, down
    // (the upper row's content moves to the lower) or up; `top` 0: none.
    struct Scroll {
        int top = 0;
        bool down = false;
        bool Holds(int row) const { return top != 0 && (row == top || row == top + 1); }
    };

    // Where the cursor is and what the pen draws.
    struct Place {
        int col;
        int row;
        int pen;
        int line_drawing;
    };
    Place Here() const { return {col_, row_, pen_, line_drawing_}; }
    void GoBack(const Place& place);

    // A blank on black: any other background is ink.
    bool Blank(const Cell& cell) const { return blank_[cell.code] && cell.back == 0; }
    // The background a cell is drawn on: its own where the terminal has it.
    int BackOf(const Cell& cell) const { return codes_.background[cell.back & 15].empty() ? 0 : cell.back; }
    const std::string& GlyphOf(const Cell& cell) const;
    bool Alike(const Cell& shown, const Cell& wanted) const;
    void Clear(std::string& out);
    void DrawRows(const Frame& grid, const int* rows, int count, std::string& out);
    bool CanScroll() const;
    void DrawPlan(const Frame& grid, Scroll scroll, const int* order, int count, std::string& out);
    void ScrollRows(const Frame& grid, Scroll scroll, std::string& out);
    void DrawRow(const Frame& grid, int row, std::string& out);
    void DrawChanges(const Cell* want, Cell* have, int row, int cols, std::string& out);
    void InkUnderCursor(const CellScreen& grid, std::string& out);
    void MoveTo(const Cell* want, int col, int row, std::string& out);
    const std::string* Across(int target, const std::string* best) const;
    void WriteRun(const Cell& cell, int count, int last_col, std::string& out);
    void PenFor(const Cell& cell, std::string& out);
    void SetPen(int colour, int back, std::string& out);
    void BlackPen(std::string& out);
    void ResetPenTo(std::string& out);
    void LineDrawing(bool on, std::string& out);
    bool Rewritable(const Cell& cell) const;
    void Inked(int col, int count, int row);
    void Wrote(int last_col, int row);

    ScreenCodes codes_;
    std::array<bool, 256> blank_{};
    int window_cols_ = ScreenColumns;
    int window_rows_ = ScreenRows;

    // What the terminal shows, as far as the writer knows.
    bool known_ = false;
    Frame shown_{};
    int col_ = Unknown;
    int row_ = Unknown;
    int pen_ = NoPen;
    int line_drawing_ = -1;  // 0 or 1; -1 unknown
    int cursor_shown_ = -1;  // 0 or 1; -1 unknown
    // The foreground each cell was last drawn or blanked in, NoInk where not
    // known: a blank's, which Alike leaves out, shows in a cursor on it.
    std::array<std::uint8_t, ScreenColumns * ScreenRows> ink_{};
    std::string trial_;  // the bytes of one order of rows, tried
    bool trying_ = false;  // while an order is tried, nothing of it is kept
};

}  // namespace sortdemo
