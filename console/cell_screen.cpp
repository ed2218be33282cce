/*
 * Keeps the cells in one flat array, row after row. Text goes through WriteCell, which stamps the
 * current colours and leaves line ends to WriteNewLine, which scrolls on the last row. ShowRowsOf
 * fills one grid from another through a row map.
 */
#include "console/cell_screen.h"

#include <algorithm>

namespace sortdemo {

RowMap SameRows() {
    RowMap rows{};
    for (int row = 1; row <= ScreenRows; ++row) rows[static_cast<std::size_t>(row - 1)] = static_cast<std::uint8_t>(row);
    return rows;
}

void CellScreen::Clear() {
    cells_.fill(Cell{' ', colour_, back_});
    col_ = 1;
    row_ = 1;
}

void CellScreen::MoveCursor(int col, int row) {
    if (col < 1 || col > Columns || row < 1 || row > Rows) return;
    col_ = col;
    row_ = row;
}

void CellScreen::WriteCell(unsigned char code) {
    cells_[Index(col_, row_)] = Cell{code, colour_, back_};
    // Wrapping at once keeps the cursor on the grid: a write at column 80 of row 50 scrolls,
    // leaving that cell on row 49.
    if (++col_ > Columns) WriteNewLine();
}

void CellScreen::WriteText(std::string_view cp437) {
    for (char c : cp437) WriteCell(static_cast<unsigned char>(c));
}

void CellScreen::WriteNewLine() {
    col_ = 1;
    if (row_ == Rows)
        Scroll();
    else
        ++row_;
}

void CellScreen::Scroll() {
    // The ranges overlap; a forward copy works because the destination starts first.
    std::copy(cells_.begin() + Columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - Columns, cells_.end(), Cell{' ', colour_, back_});
}

std::string CellScreen::RowBytes(int row) const {
    std::string text;
    for (int col = 1; col <= Columns; ++col) text += static_cast<char>(At(col, row).code);
    // For an all-blank row npos + 1 wraps to 0, so everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void CellScreen::ShowRowsOf(const CellScreen& screen, const RowMap& rows) {
    col_ = screen.col_;
    row_ = screen.row_;
    colour_ = screen.colour_;
    back_ = screen.back_;
    for (int row = 1; row <= Rows; ++row) {
        const int from = rows[static_cast<std::size_t>(row - 1)];
        const auto to = cells_.begin() + static_cast<std::ptrdiff_t>(Index(1, row));
        if (from < 1 || from > Rows) {
            std::fill_n(to, Columns, Cell{' ', 7, 0});
            continue;
        }
        const auto start = screen.cells_.begin() + static_cast<std::ptrdiff_t>(Index(1, from));
        std::copy(start, start + Columns, to);
        // Tests the source's row, as row_ changes here; if the map repeats it, the lowest window
        // row wins.
        if (from == screen.row_) row_ = row;
    }
}

}  // namespace sortdemo
