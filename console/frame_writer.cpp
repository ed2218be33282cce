#include "console/frame_writer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "console/cp437.h"

namespace sortdemo {

namespace {

// A cell no frame holds: where the terminal's cell is not known, it differs
// from every cell the grid can have, blanks included.
constexpr Cell UnknownCell{0, 0xFF, 0xFF};

// The half blocks, and the full block they are drawn as where both halves
// would be lit but the terminal has no background to light one with.
constexpr unsigned char UpperHalf = 223, LowerHalf = 220, FullBlock = 219;

bool IsBlock(unsigned char code) { return code == UpperHalf || code == LowerHalf || code == FullBlock; }

std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

}  // namespace

ScreenCodes Ecma48Codes(std::string reset, const std::array<std::string, 16>& foreground,
                        const std::array<std::string, 16>& background) {
    ScreenCodes codes;
    codes.move.reserve(ScreenColumns * ScreenRows);
    for (int row = 1; row <= ScreenRows; ++row)
        for (int col = 1; col <= ScreenColumns; ++col)
            codes.move.push_back("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H");
    for (int n = 1; n <= ScreenColumns; ++n) {
        const auto i = static_cast<std::size_t>(n);
        codes.column[i] = Csi(n, 'G');
        codes.forward[i] = Csi(n, 'C');
        codes.backward[i] = Csi(n, 'D');
        codes.erase_cells[i] = Csi(n, 'X');
        codes.repeat[i] = Csi(n, 'b');
    }
    for (int n = 1; n <= ScreenRows; ++n) codes.up[static_cast<std::size_t>(n)] = n == 1 ? "\x1b[A" : Csi(n, 'A');
    codes.forward[1] = "\x1b[C";
    codes.backward[1] = "\b";
    codes.repeats.fill(true);
    codes.to_line_start = "\r";
    codes.line_down = "\n";
    codes.erase_line = "\x1b[K";
    codes.clear = "\x1b[H\x1b[2J";
    codes.reset = std::move(reset);
    codes.foreground = foreground;
    codes.background = background;
    for (int code = 0; code < 256; ++code)
        codes.glyphs[static_cast<std::size_t>(code)].bytes = Cp437GlyphUtf8(static_cast<unsigned char>(code));
    codes.hide_cursor = "\x1b[?25l";
    codes.show_cursor = "\x1b[?25h";
    return codes;
}

void AddScrollRegion(ScreenCodes& codes) {
    for (int top = 1; top < ScreenRows; ++top)
        codes.region[static_cast<std::size_t>(top)] = "\x1b[" + std::to_string(top) + ";" + std::to_string(top + 1) + "r";
    codes.whole_region = "\x1b[r";
    codes.scroll_down = "\x1bM";
    codes.scroll_up = "\n";
}

std::string GlyphText(const ScreenCodes& codes, std::string_view cp437) {
    std::string text;
    bool drawing = false;
    for (char c : cp437) {
        const ScreenCodes::Glyph& glyph = codes.glyphs[static_cast<unsigned char>(c)];
        // A blank is the same in either set.
        if (!codes.enter_line_drawing.empty() && glyph.line_drawing != drawing && glyph.bytes != " ") {
            text += glyph.line_drawing ? codes.enter_line_drawing : codes.leave_line_drawing;
            drawing = glyph.line_drawing;
        }
        text += glyph.bytes;
    }
    if (drawing) text += codes.leave_line_drawing;
    return text;
}

FrameWriter::FrameWriter(ScreenCodes codes) : codes_(std::move(codes)) {
    for (std::size_t code = 0; code < blank_.size(); ++code) blank_[code] = codes_.glyphs[code].bytes == " ";
    Forget();
}

void FrameWriter::SetWindow(int cols, int rows) {
    window_cols_ = std::max(cols, 1);
    window_rows_ = std::max(rows, 1);
    Forget();
}

void FrameWriter::Forget() {
    known_ = false;
    shown_.fill(UnknownCell);
    ink_.fill(NoInk);
    col_ = row_ = Unknown;
    pen_ = NoPen;
    line_drawing_ = -1;
    cursor_shown_ = -1;
}

bool FrameWriter::Alike(const Cell& shown, const Cell& wanted) const {
    if (shown == wanted) return true;
    return codes_.blanks_alike && shown.colour < 16 && Blank(shown) && Blank(wanted);
}

void FrameWriter::GoBack(const Place& place) {
    col_ = place.col;
    row_ = place.row;
    pen_ = place.pen;
    line_drawing_ = place.line_drawing;
}

// Cells compare as bytes, a row at a time.
static_assert(std::has_unique_object_representations_v<Cell>);

void FrameWriter::Draw(const CellScreen& grid, bool cursor_visible, std::string& out) {
    // Hidden first, so that the cursor does not run along the rows as they
    // are drawn.
    if (!cursor_visible && cursor_shown_ != 0) {
        out += codes_.hide_cursor;
        cursor_shown_ = 0;
    }
    if (!known_) Clear(out);
    const int rows = std::min(window_rows_, ScreenRows);
    const auto row_bytes = sizeof(Cell) * static_cast<std::size_t>(std::min(window_cols_, ScreenColumns));
    // Most rows of a frame are as they were.
    std::array<int, ScreenRows> changed{};
    int count = 0;
    for (int row = 1; row <= rows; ++row) {
        const auto start = static_cast<std::size_t>((row - 1) * ScreenColumns);
        if (std::memcmp(shown_.data() + start, grid.Cells().data() + start, row_bytes) != 0) changed[count++] = row;
    }
    if (count > 0) DrawRows(grid.Cells(), changed.data(), count, out);
    if (!cursor_visible) return;
    if (grid.Row() <= rows && grid.Column() <= std::min(window_cols_, ScreenColumns)) {
        InkUnderCursor(grid, out);
        MoveTo(grid.Cells().data() + (grid.Row() - 1) * ScreenColumns, grid.Column() - 1, grid.Row(), out);
    }
    if (cursor_shown_ != 1) {
        out += codes_.show_cursor;
        cursor_shown_ = 1;
    }
}

void FrameWriter::Clear(std::string& out) {
    // A write cut short may have left a scroll region set.
    out += codes_.whole_region;
    // The pen first: the clear blanks in its background.
    BlackPen(out);
    out += codes_.clear;
    const bool blanked = !codes_.clear.empty() && codes_.erase_paints_pen;
    shown_.fill(blanked ? Cell{' ', static_cast<std::uint8_t>(pen_), 0} : UnknownCell);
    ink_.fill(blanked ? static_cast<std::uint8_t>(pen_) : NoInk);
    col_ = row_ = Unknown;
    known_ = true;
}

void FrameWriter::DrawChanges(const Cell* want, Cell* have, int row, int cols, std::string& out) {
    int first = 0;
    while (first < cols && Alike(have[first], want[first])) ++first;
    if (first == cols) return;
    int last = cols - 1;
    while (Alike(have[last], want[last])) --last;
    // A terminal may draw a glyph a pixel into the next cell, and repaint
    // only the cells it is sent: where bright colours are bold, a bold glyph
    // (the blank after one that goes is sent too), and with many fonts the
    // chart's half and full blocks (the cell after one that goes is sent
    // too, whatever it holds), or a sliver stays.
    std::array<bool, ScreenColumns> resend{};
    for (int k = first; k <= last && k + 1 < cols; ++k) {
        if (Alike(have[k], want[k])) continue;
        const bool bold = codes_.bright_as_bold && !Blank(have[k]) && have[k].colour >= 8 && Blank(want[k + 1]);
        if (!bold && !IsBlock(have[k].code)) continue;
        resend[static_cast<std::size_t>(k + 1)] = true;
        last = std::max(last, k + 1);
    }
    const auto changed = [&](int k) { return resend[static_cast<std::size_t>(k)] || !Alike(have[k], want[k]); };
    if (codes_.scrolls_at_last_cell && row == window_rows_ && cols == window_cols_ && last == cols - 1) {
        have[last] = want[last];
        resend[static_cast<std::size_t>(last)] = false;
        while (last >= first && !changed(last)) --last;
        if (last < first) return;
    }
    // From `blank_from` on the row is blank to the window's edge (past
    // column 80 of a wider window nothing is ever drawn).
    int blank_from = cols;
    while (blank_from > first && Blank(want[blank_from - 1])) --blank_from;

    for (int col = first; col <= last;) {
        if (!changed(col)) {
            ++col;
            continue;
        }
        MoveTo(want, col, row, out);
        if (col >= blank_from && !codes_.erase_line.empty()) {
            PenFor(want[col], out);
            out += codes_.erase_line;
            Inked(col, cols - col, row);
            return;
        }
        // A run of like cells, up to the last of them that has changed.
        int end = col + 1;
        while (end <= last && want[end] == want[col]) ++end;
        while (end - 1 > col && !changed(end - 1)) --end;
        const int count = end - col;
        // Blanks that end the row's changes, short of its end: erased in
        // place, where that is shorter.
        const std::string& erase = codes_.erase_cells[static_cast<std::size_t>(count)];
        if (end > last && Blank(want[col]) && !erase.empty() && erase.size() < static_cast<std::size_t>(count)) {
            PenFor(want[col], out);
            out += erase;
            Inked(col, count, row);
            return;
        }
        WriteRun(want[col], count, end, out);
        col = end;
    }
}

// A cursor is drawn by some terminals in the colours of its cell: the
// blank under it, which looks the same in any colour and so was left as it
// was, is written again in the colour of the text before it.
void FrameWriter::InkUnderCursor(const CellScreen& grid, std::string& out) {
    const int col = grid.Column();
    const int row = grid.Row();
    const Cell& cell = grid.At(col, row);
    if (!Blank(cell) || !codes_.blanks_alike) return;
    int text = col - 1;
    while (text >= 1 && Blank(grid.At(text, row))) --text;
    const int colour = text >= 1 ? grid.At(text, row).colour : cell.colour;
    if (ink_[static_cast<std::size_t>((row - 1) * ScreenColumns + col - 1)] == colour) return;
    MoveTo(grid.Cells().data() + (row - 1) * ScreenColumns, col - 1, row, out);
    SetPen(colour, 0, out);
    out += codes_.glyphs[cell.code].bytes;
    Inked(col - 1, 1, row);
    Wrote(col, row);
}

// Writes `count` of `cell` from the cursor; `last_col` is the column of
// the last of them.
void FrameWriter::WriteRun(const Cell& cell, int count, int last_col, std::string& out) {
    const ScreenCodes::Glyph& glyph = codes_.glyphs[cell.code];
    const std::string& bytes = GlyphOf(cell);
    PenFor(cell, out);
    if (!Blank(cell)) LineDrawing(glyph.line_drawing, out);
    out += bytes;
    if (count > 1) {
        const std::string& again = codes_.repeat[static_cast<std::size_t>(count - 1)];
        const unsigned char drawn = &bytes == &glyph.bytes ? cell.code : FullBlock;
        if (codes_.repeats[drawn] && !again.empty() && again.size() < bytes.size() * static_cast<std::size_t>(count - 1)) {
            out += again;
        } else {
            for (int i = 1; i < count; ++i) out += bytes;
        }
    }
    Inked(last_col - count, count, row_);
    Wrote(last_col, row_);
}

// The cells from `col` (from 0) on, `count` of them, drawn in the pen.
void FrameWriter::Inked(int col, int count, int row) {
    if (trying_) return;
    const auto start = static_cast<std::size_t>((row - 1) * ScreenColumns + col);
    std::fill_n(ink_.begin() + static_cast<std::ptrdiff_t>(start), count, static_cast<std::uint8_t>(PenFore(pen_)));
}

void FrameWriter::Wrote(int last_col, int row) {
    // At the window's last column the terminal waits to wrap, and where
    // the cursor then is differs between terminals.
    if (last_col >= window_cols_) {
        col_ = row_ = Unknown;
    } else {
        col_ = last_col + 1;
        row_ = row;
    }
}

// A blank needs only the background, black.
void FrameWriter::PenFor(const Cell& cell, std::string& out) {
    if (codes_.blanks_alike && Blank(cell)) {
        BlackPen(out);
    } else {
        SetPen(cell.colour, BackOf(cell), out);
    }
}

void FrameWriter::SetPen(int colour, int back, std::string& out) {
    if (pen_ == NoPen) ResetPenTo(out);
    if (pen_ == Pen(colour, back)) return;
    if (PenFore(pen_) != colour) {
        if (codes_.bright_as_bold) {
            const bool bright_now = PenFore(pen_) >= 8;
            // Only a reset takes bold off.
            if (bright_now && colour < 8) ResetPenTo(out);
            if (colour >= 8 && !bright_now) out += codes_.bold;
        }
        out += codes_.foreground[static_cast<std::size_t>(colour)];
        pen_ = Pen(colour, PenBack(pen_));
    }
    if (PenBack(pen_) != back) {
        out += codes_.background[static_cast<std::size_t>(back)];
        pen_ = Pen(colour, back);
    }
}

// A pen known, on black: what the erases and blanks need.
void FrameWriter::BlackPen(std::string& out) {
    if (pen_ == NoPen || codes_.background[0].empty()) {
        if (pen_ == NoPen || PenBack(pen_) != 0) ResetPenTo(out);
    } else if (PenBack(pen_) != 0) {
        out += codes_.background[0];
        pen_ = Pen(PenFore(pen_), 0);
    }
}

const std::string& FrameWriter::GlyphOf(const Cell& cell) const {
    if (cell.back != 0 && BackOf(cell) == 0 && (cell.code == UpperHalf || cell.code == LowerHalf))
        return codes_.glyphs[FullBlock].bytes;
    return codes_.glyphs[cell.code].bytes;
}

void FrameWriter::ResetPenTo(std::string& out) {
    out += codes_.reset;
    pen_ = ResetColour;
    // Some resets leave the line-drawing set too.
    line_drawing_ = -1;
}

void FrameWriter::LineDrawing(bool on, std::string& out) {
    if (codes_.enter_line_drawing.empty()) return;
    const int want = on ? 1 : 0;
    if (line_drawing_ == want) return;
    out += on ? codes_.enter_line_drawing : codes_.leave_line_drawing;
    line_drawing_ = want;
}

}  // namespace sortdemo
