// What the fuzzers check the console against: plain models of the editing
// and number rules, written from the rules in console.h and
// tests/support/memory_console.h rather than from the code under test, and
// a console that watches the editor's screen writes.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "tests/support/memory_console.h"

namespace sortdemo::fuzz {

// Types every byte as the one key it stands for on its own (KeyForByte), so
// each kind of key is reachable byte by byte; how sequences of bytes make
// keys is the decoder's business and tested on its own.
inline void TypeBytes(MemoryConsole& con, std::string_view bytes) {
    for (char c : bytes) con.TypeKey(KeyForByte(static_cast<unsigned char>(c)));
}

// Stops the run; libFuzzer keeps the input as a crash artifact.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "INVARIANT FAILED: %s\n", what.c_str());
    std::abort();
}

constexpr int Cells = Console::Columns * Console::Rows;

// Screen positions as one index from 0 (column 1, row 1) to Cells - 1.
inline int Linear(int col, int row) { return (row - 1) * Console::Columns + (col - 1); }
inline int RowOf(int pos) { return pos / Console::Columns + 1; }
inline int RowStart(int pos) { return pos / Console::Columns * Console::Columns; }
inline int NextRowStart(int pos) { return RowStart(pos) + Console::Columns; }

// One line as the editing rules make it from the key script, starting at
// script[from].
struct EditedLine {
    bool by_enter = false;    // false: the read ends in EndOfInput
    std::string text;         // the line (on EndOfInput, what was typed so far)
    std::size_t longest = 0;  // the most characters it held at any moment
    std::size_t next = 0;     // the first key left unread
};

inline EditedLine EditLine(std::string_view script, std::size_t from) {
    EditedLine line;
    std::size_t i = from;
    for (; i < script.size(); ++i) {
        const auto key = static_cast<unsigned char>(script[i]);
        if (key == '\n' || key == '\r') {
            line.by_enter = true;
            ++i;
            break;
        }
        if (key == '\b' || key == 0x7f) {
            if (!line.text.empty()) line.text.pop_back();
        } else if (key == 0x1b) {
            line.text.clear();
        } else if (key == 0x04) {
            if (line.text.empty()) {
                ++i;
                break;
            }
        } else if (key >= ' ' && key <= '~') {
            if (line.text.size() < static_cast<std::size_t>(Console::MaxLineLength)) line.text += script[i];
        } else if (key == '\t') {
            if (line.text.size() < static_cast<std::size_t>(Console::MaxLineLength)) line.text += ' ';
        }
        if (line.text.size() > line.longest) line.longest = line.text.size();
    }
    line.next = i;
    return line;
}

// The number a token stands for, by the C library: the token's characters
// are checked against the allowed forms, strtol reads the value.
inline ParsedInteger ReferenceParse(std::string_view token) {
    const bool hex = !token.empty() && token[0] == '$';
    const bool sign = !token.empty() && (token[0] == '+' || token[0] == '-');
    const std::string_view digits = token.substr(hex || sign ? 1 : 0);
    if (digits.empty()) return {ParsedInteger::NotANumber, 0};
    for (char ch : digits) {
        const bool dec = ch >= '0' && ch <= '9';
        const bool letter = (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (!(dec || (hex && letter))) return {ParsedInteger::NotANumber, 0};
    }
    const std::string text(hex ? digits : token);
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
    if (end != text.c_str() + text.size()) Fail("reference parse stopped early on " + text);
    if (errno == ERANGE || value < -32768 || value > 32767) return {ParsedInteger::OutOfRange, 0};
    return {ParsedInteger::Ok, static_cast<std::int16_t>(value)};
}

inline void CheckParse(std::string_view token) {
    const ParsedInteger got = ParseInteger(token);
    const ParsedInteger want = ReferenceParse(token);
    if (got.status != want.status || (want.status == ParsedInteger::Ok && got.value != want.value)) {
        Fail("ParseInteger(\"" + std::string(token) + "\") gave status " + std::to_string(got.status) + " value " +
             std::to_string(got.value) + ", expected status " + std::to_string(want.status) + " value " +
             std::to_string(want.value));
    }
}

// The first blank-separated word of a line; empty for a blank line.
inline std::string FirstToken(const std::string& line) {
    std::istringstream words(line);
    std::string token;
    words >> token;
    return token;
}

using Grid = std::array<Cell, Cells>;

inline Grid BlankGrid(std::uint8_t colour) {
    Grid grid;
    grid.fill(Cell{' ', colour});
    return grid;
}

// The in-memory console, watched: it counts the times the screen scrolls and
// fails on any request to move the cursor off the screen, which the editor
// never has a reason to make.
class WatchedConsole : public MemoryConsole {
public:
    int scrolls = 0;

    void MoveCursor(int col, int row) override {
        if (col < 1 || col > Columns || row < 1 || row > Rows) {
            Fail("cursor moved off the screen to column " + std::to_string(col) + ", row " + std::to_string(row));
        }
        MemoryConsole::MoveCursor(col, row);
    }
    void WriteCell(unsigned char code) override {
        if (CursorColumn() == Columns && CursorRow() == Rows) ++scrolls;
        MemoryConsole::WriteCell(code);
    }
    void WriteText(std::string_view cp437) override {
        int pos = Linear(CursorColumn(), CursorRow());
        for (std::size_t i = 0; i < cp437.size(); ++i) {
            if (pos == Cells - 1) {
                ++scrolls;
                pos = Cells - Columns;
            } else {
                ++pos;
            }
        }
        MemoryConsole::WriteText(cp437);
    }
    void WriteNewLine() override {
        if (CursorRow() == Rows) ++scrolls;
        MemoryConsole::WriteNewLine();
    }

    int CursorPos() const { return Linear(CursorColumn(), CursorRow()); }

    Grid Snapshot() const {
        Grid grid;
        for (int p = 0; p < Cells; ++p) grid[p] = Screen().At(p % Columns + 1, p / Columns + 1);
        return grid;
    }

    void CheckCursorOnScreen() const {
        if (CursorColumn() < 1 || CursorColumn() > Columns || CursorRow() < 1 || CursorRow() > Rows) {
            Fail("cursor off the screen at column " + std::to_string(CursorColumn()) + ", row " +
                 std::to_string(CursorRow()));
        }
    }

    // Fails at the first cell in [from, to) that differs from `want`.
    void CheckGrid(const Grid& want, const std::string& context, int from = 0, int to = Cells) const {
        for (int p = from; p < to; ++p) {
            const Cell& got = Screen().At(p % Columns + 1, p / Columns + 1);
            if (got == want[p]) continue;
            Fail(context + ": cell at column " + std::to_string(p % Columns + 1) + ", row " +
                 std::to_string(p / Columns + 1) + " holds " + std::to_string(got.code) + " colour " +
                 std::to_string(got.colour) + ", expected " + std::to_string(want[p].code) + " colour " +
                 std::to_string(want[p].colour));
        }
    }
};

// Scrolls the grid up one row, with a blank row in `colour` below.
inline void ScrollUp(Grid& grid, std::uint8_t colour) {
    std::copy(grid.begin() + Console::Columns, grid.end(), grid.begin());
    std::fill(grid.end() - Console::Columns, grid.end(), Cell{' ', colour});
}

}  // namespace sortdemo::fuzz
