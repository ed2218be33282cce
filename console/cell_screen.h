// An 80x50 grid of code page 437 cells with a cursor and a current colour:
// the text screen that both console implementations write into.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sortdemo {

struct Cell {
    unsigned char code = ' ';
    std::uint8_t colour = 7;
    bool operator==(const Cell&) const = default;
};

class CellScreen {
public:
    static constexpr int Columns = 80;
    static constexpr int Rows = 50;

    void Clear();
    void MoveCursor(int col, int row);
    void SetColour(int colour) { colour_ = static_cast<std::uint8_t>(colour & 15); }
    void Put(unsigned char code);
    void Write(std::string_view cp437);
    void NewLine();
    // Writes one cell in the current colour; the cursor stays where it is.
    void Set(int col, int row, unsigned char code);
    // How many times the screen has scrolled.
    int Scrolls() const { return scrolls_; }

    int Column() const { return col_; }
    int Row() const { return row_; }
    int Colour() const { return colour_; }
    const Cell& At(int col, int row) const { return cells_[Index(col, row)]; }

    // The bytes of one row, trailing blanks removed.
    std::string RowBytes(int row) const;

private:
    static int Index(int col, int row) { return (row - 1) * Columns + (col - 1); }
    void Scroll();

    std::array<Cell, Columns * Rows> cells_{};
    int col_ = 1;
    int row_ = 1;
    std::uint8_t colour_ = 7;
    int scrolls_ = 0;
};

// The Unicode character for a code page 437 byte.
char32_t Cp437ToUnicode(unsigned char code);
// UTF-8 for a run of code page 437 bytes.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace sortdemo
