#include "fuzz/grid_script.h"

#include <algorithm>

namespace sortdemo::fuzz {
namespace {

constexpr unsigned char UpperHalf = 223, LowerHalf = 220, FullBlock = 219;

// Mostly the row of the change before or one near it, so that a frame
// often has several changes in a row, or in neighbouring rows.
int NextRow(Script& in, int& row) {
    const int pick = in.Byte();
    if (pick < 64) return row;
    row = pick < 128 ? std::clamp(row + pick % 5 - 2, 1, ScreenRows) : 1 + (pick - 128) % ScreenRows;
    return row;
}

// A cell's colours: the foreground from a byte's low four bits; where its
// top bit is set, a background from the next byte, else black.
Cell Colours(Script& in) {
    const int pick = in.Byte();
    const int back = (pick & 0x80) != 0 ? in.Byte() & 15 : 0;
    return Cell{' ', static_cast<std::uint8_t>(pick & 15), static_cast<std::uint8_t>(back)};
}

void SetColours(CellScreen& grid, const Cell& colours) {
    grid.SetForeground(colours.colour);
    grid.SetBackground(colours.back);
}

// One cell of the grid set, but the last: the grid takes a write there
// only by scrolling, as the console's own writes do.
void Put(CellScreen& grid, int col, int row, const Cell& cell) {
    if (col == ScreenColumns && row == ScreenRows) return;
    grid.MoveCursor(col, row);
    SetColours(grid, cell);
    grid.WriteCell(cell.code);
}

// One cell of a row at half height, with bars of `up` and `down` cells in
// colours `upper` and `lower`: where both reach it in two colours, the dark
// one (0 to 7) the background if one is, as the chart draws them.
Cell HalfCell(int col, int up, int upper, int down, int lower) {
    const auto colour = [](int c) { return static_cast<std::uint8_t>(c); };
    if (col <= up && col <= down) {
        if (upper == lower) return {FullBlock, colour(upper), 0};
        if (lower >= 8 && upper < 8) return {LowerHalf, colour(lower), colour(upper)};
        return {UpperHalf, colour(upper), colour(lower)};
    }
    if (col <= up) return {UpperHalf, colour(upper), 0};
    if (col <= down) return {LowerHalf, colour(lower), 0};
    return {' ', colour(upper), 0};
}

}  // namespace

void ChangeGrid(GridChange change, Script& in, CellScreen& grid, int& row) {
    switch (change) {
        case GridChange::Run: {
            const int col = in.In(1, ScreenColumns);
            grid.MoveCursor(col, NextRow(in, row));
            const int count = in.In(1, 256);
            SetColours(grid, Colours(in));
            // Often a blank, or a glyph of the program's own screens.
            constexpr unsigned char Common[] = {2, 205, 176, 186, 201, 187, 200, 188, 'A', 'z', '1', ')'};
            const int pick = in.Byte();
            const auto code = static_cast<unsigned char>(
                pick < 16 ? ' ' : pick < 16 + static_cast<int>(sizeof Common) ? Common[pick - 16] : pick);
            for (int i = 0; i < count; ++i) grid.WriteCell(code);
            break;
        }
        case GridChange::Cells: {
            const int col = in.In(1, ScreenColumns);
            const int first = NextRow(in, row);
            const int count = in.In(1, 32);
            for (int i = 0; i < count; ++i) {
                const int at = (first - 1) * ScreenColumns + col - 1 + i;
                if (at >= ScreenColumns * ScreenRows) break;
                const auto code = static_cast<unsigned char>(in.Byte());
                Cell cell = Colours(in);
                cell.code = code;
                Put(grid, at % ScreenColumns + 1, at / ScreenColumns + 1, cell);
            }
            break;
        }
        case GridChange::Exchange:  // mostly neighbours, as a sort's are
        case GridChange::Copy: {
            const int one = NextRow(in, row);
            const int pick = in.Byte();
            const int other = pick < 192 ? std::min(one + 1, ScreenRows) : 1 + pick % ScreenRows;
            for (int col = 1; col <= ScreenColumns; ++col) {
                const Cell upper = grid.At(col, one);
                const Cell lower = grid.At(col, other);
                Put(grid, col, other, upper);
                if (change == GridChange::Exchange) Put(grid, col, one, lower);
            }
            break;
        }
        case GridChange::BlankRest: {
            const int col = in.In(1, ScreenColumns);
            const int at = NextRow(in, row);
            const Cell blank = Colours(in);
            for (int c = col; c <= ScreenColumns; ++c) Put(grid, c, at, blank);
            break;
        }
        case GridChange::Clear:
            SetColours(grid, Colours(in));
            grid.Clear();
            break;
        case GridChange::HalfRow: {
            const int at = NextRow(in, row);
            const int width = in.In(1, ScreenColumns);
            const int up = in.In(0, width);
            const int upper = in.Byte() & 15;
            const int down = in.In(0, width);
            const int lower = in.Byte() & 15;
            for (int col = 1; col <= width; ++col) Put(grid, col, at, HalfCell(col, up, upper, down, lower));
            break;
        }
    }
}

}  // namespace sortdemo::fuzz
