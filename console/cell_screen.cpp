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

namespace {

// Code page 437 as Unicode: the glyphs of the control codes, then the upper
// half.  Code 127 is the house.
constexpr char32_t LowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t HighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

char32_t Cp437ToUnicode(unsigned char code) {
    if (code < 32) return LowGlyphs[code];
    if (code == 127) return 0x2302;
    if (code < 128) return code;
    return HighGlyphs[code - 128];
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

char AsciiStandIn(unsigned char code) {
    switch (code) {
        case 2: return '@';
        case 176: return ':';
        case 186: return '|';
        case 205: return '=';
        case 187: case 188: case 200: case 201: return '+';
        default: return (code >= 32 && code < 127) ? static_cast<char>(code) : '?';
    }
}

}  // namespace sortdemo
