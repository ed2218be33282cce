#include "console/cell_screen.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Cells compare as bytes, a row at a time.
static_assert(std::has_unique_object_representations_v<Cell>);

std::optional<RowSpan> ChangedSpan(const Frame& before, const Frame& now, int row) {
    const std::size_t begin = static_cast<std::size_t>((row - 1) * CellScreen::Columns);
    const Cell* a = before.data() + begin;
    const Cell* b = now.data() + begin;
    if (std::memcmp(a, b, sizeof(Cell) * CellScreen::Columns) == 0) return std::nullopt;
    int first = 0;
    int last = CellScreen::Columns - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    return RowSpan{row, first + 1, last + 1};
}

std::vector<RowSpan> ChangedSpans(const Frame& before, const Frame& now, int rows) {
    std::vector<RowSpan> spans;
    for (int row = 1; row <= std::min(rows, CellScreen::Rows); ++row)
        if (auto span = ChangedSpan(before, now, row)) spans.push_back(*span);
    return spans;
}

}  // namespace sortdemo
