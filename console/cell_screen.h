// The text screen that every console writes into: an 80x50 grid of code
// page 437 cells with a cursor and a current foreground and background; and
// the view of it that a window of fewer rows shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sortdemo {

// The PC's 80x50 text mode: the size of the screen the program draws; a
// window may show fewer of its rows (RowMap).
inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 50;

struct Cell {
    unsigned char code = ' ';
    std::uint8_t colour = 7;  // foreground, 0 to 15 in PC order
    std::uint8_t back = 0;    // background, 0 to 15; 0, black, the screen's own
    bool operator==(const Cell&) const = default;
};

// Every cell of the screen, row by row.
using Frame = std::array<Cell, ScreenColumns * ScreenRows>;

// Which row of the screen each row of a window shows, from the window's
// first row down: [r - 1] is the screen row on the window's row r, 0 a blank
// row.  A window shows only as many of them as it has rows.
using RowMap = std::array<std::uint8_t, ScreenRows>;
// Every row where it is.
RowMap SameRows();

// The grid takes the console's writes with the console's meanings: Write
// at the cursor, moving it on (and scrolling past the last cell); Set the
// colour; Move the cursor.
class CellScreen {
public:
    static constexpr int Columns = ScreenColumns;
    static constexpr int Rows = ScreenRows;

    // Blanks every cell in the current colour; cursor to column 1, row 1.
    void Clear();
    // Off-screen positions are ignored.
    void MoveCursor(int col, int row);
    void SetForeground(int colour) { colour_ = static_cast<std::uint8_t>(colour & 15); }
    void SetBackground(int colour) { back_ = static_cast<std::uint8_t>(colour & 15); }
    void WriteCell(unsigned char code);
    void WriteText(std::string_view cp437);
    void WriteNewLine();

    int Column() const { return col_; }
    int Row() const { return row_; }
    int Foreground() const { return colour_; }
    int Background() const { return back_; }
    const Cell& At(int col, int row) const { return cells_[Index(col, row)]; }
    const Frame& Cells() const { return cells_; }

    // The bytes of one row, trailing blanks removed.
    std::string RowBytes(int row) const;

    // Becomes what a window shows of `screen` through `rows`: each row the
    // screen row the map names, blank (black) for 0, and the cursor on the
    // window row that shows the screen's cursor row (left where it is when
    // none does).
    void ShowRowsOf(const CellScreen& screen, const RowMap& rows);

private:
    static std::size_t Index(int col, int row) { return static_cast<std::size_t>((row - 1) * Columns + (col - 1)); }
    void Scroll();

    Frame cells_{};
    int col_ = 1;
    int row_ = 1;
    std::uint8_t colour_ = 7;
    std::uint8_t back_ = 0;
};

}  // namespace sortdemo
