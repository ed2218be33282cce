/*
 * Text goes in cell by cell; a full row wraps through WriteNewLine, which scrolls at the bottom,
 * so the cursor stays on the grid.
 */
#include "console/cell_screen.h"

#include <algorithm>

namespace sortdemo {

void CellScreen::Clear() {
    cells_.fill(Cell{' ', colour_});
    col_ = 1;
    row_ = 1;
}

void CellScreen::MoveCursor(int col, int row) {
    if (col < 1 || col > Columns || row < 1 || row > Rows) return;
    col_ = col;
    row_ = row;
}

void CellScreen::WriteCell(unsigned char code) {
    cells_[Index(col_, row_)] = Cell{code, colour_};
    // A write at column 80, row 50 scrolls at once and leaves the cursor at column 1, row 50.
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
    std::copy(cells_.begin() + Columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - Columns, cells_.end(), Cell{' ', colour_});
}

std::string CellScreen::RowBytes(int row) const {
    std::string text;
    for (int col = 1; col <= Columns; ++col) text += static_cast<char>(At(col, row).code);
    // In a blank row the search gives npos, and npos + 1 is 0, so everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace sortdemo
