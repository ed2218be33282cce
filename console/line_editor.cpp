#include "console/line_editor.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace sortdemo {

namespace {

// Writing in the last cell of the last row scrolls the screen up a row, and
// so does a new line on the last row; the editor counts these to follow its
// echo up the screen.
bool AtLastCell(const Console& con) {
    return con.CursorColumn() == Console::Columns && con.CursorRow() == Console::Rows;
}

// Blanks cells from a screen position on, in the current colour, and puts
// the cursor back.  The last cell of the screen is never blanked: writing
// there would scroll, and no echo stays there (the write that put it there
// scrolled it up).
void BlankCells(Console& con, int first, int count) {
    const int col = con.CursorColumn();
    const int row = con.CursorRow();
    for (int p = std::max(first, 0); p < first + count && p < Console::Columns * Console::Rows - 1; ++p) {
        con.MoveCursor(p % Console::Columns + 1, p / Console::Columns + 1);
        con.WriteCell(' ');
    }
    con.MoveCursor(col, row);
}

// Linear index of a screen position, for comparing spans of cells.
int Linear(int col, int row) { return (row - 1) * Console::Columns + (col - 1); }

struct EditedLine {
    std::string text;
    int scrolls = 0;  // times the screen scrolled while it was typed
};

EditedLine EditLine(Console& con) {
    EditedLine line;
    // Where each echoed character went, so Backspace and Esc can blank it
    // even when the line has wrapped onto the next row or typing in the last
    // cell scrolled it up.
    std::vector<std::pair<int, int>> echoed;
    auto erase_last = [&] {
        auto [col, row] = echoed.back();
        echoed.pop_back();
        line.text.pop_back();
        BlankCells(con, Linear(col, row), 1);
        con.MoveCursor(col, row);
    };
    for (;;) {
        const Key key = con.ReadKey();
        switch (key.kind) {
            case Key::Char:
                if (static_cast<int>(line.text.size()) < Console::MaxLineLength) {
                    echoed.emplace_back(con.CursorColumn(), con.CursorRow());
                    line.text += key.ch;
                    const bool scrolls = AtLastCell(con);
                    con.WriteCell(static_cast<unsigned char>(key.ch));
                    if (scrolls) {
                        ++line.scrolls;
                        for (auto& position : echoed) --position.second;
                    }
                }
                break;
            case Key::Backspace:
                if (!line.text.empty()) erase_last();
                break;
            case Key::Escape:
                while (!line.text.empty()) erase_last();
                break;
            case Key::Enter:
                if (con.CursorRow() == Console::Rows) ++line.scrolls;
                con.WriteNewLine();
                return line;
            case Key::EndOfLine:
                if (line.text.empty()) throw EndOfInput();
                break;
            case Key::Closed:
                throw EndOfInput();
            case Key::Ignored:
            case Key::Left:
            case Key::Right:
                break;
        }
    }
}

int DigitValue(char ch, int base) {
    int v = -1;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    return v < base ? v : -1;
}

}  // namespace

std::string ReadTextLine(Console& con) { return EditLine(con).text; }

ParsedInteger ParseInteger(std::string_view token) {
    int base = 10;
    bool negative = false;
    if (!token.empty() && token[0] == '$') {
        base = 16;
        token.remove_prefix(1);
    } else if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    if (token.empty()) return {};
    // Saturates just past the range, so a long run of digits cannot overflow.
    long magnitude = 0;
    for (char ch : token) {
        int digit = DigitValue(ch, base);
        if (digit < 0) return {};
        if (magnitude <= 32768) magnitude = magnitude * base + digit;
    }
    long value = negative ? -magnitude : magnitude;
    if (value < -32768 || value > 32767) return {ParsedInteger::OutOfRange, 0};
    return {ParsedInteger::Ok, static_cast<std::int16_t>(value)};
}

std::int16_t ReadInteger(Console& con) {
    // A notice written for a rejected token, and where the retry starts.
    struct Notice {
        int row = 0;
        int length = 0;
        int retry_col = 1;
        int retry_row = 1;
    };
    Notice notice;
    bool notice_shown = false;

    for (;;) {
        const int start_col = con.CursorColumn();
        int start_row = con.CursorRow();
        const EditedLine edited = EditLine(con);
        const std::string& line = edited.text;
        // Typing or Enter on the last row scrolls everything up.
        start_row -= edited.scrolls;
        notice.row -= edited.scrolls;
        notice.retry_row -= edited.scrolls;

        const std::size_t begin = line.find_first_not_of(' ');
        if (begin == std::string::npos) {
            // Blank lines are skipped; with a notice on screen the retry
            // stays where it was rather than walking onto the notice.
            if (notice_shown) con.MoveCursor(notice.retry_col, std::max(1, notice.retry_row));
            continue;
        }
        const std::size_t end = line.find(' ', begin);
        const ParsedInteger parsed =
            ParseInteger(std::string_view(line).substr(begin, end == std::string::npos ? end : end - begin));

        const int start = Linear(start_col, start_row);
        const int echo_end = start + static_cast<int>(line.size());

        if (parsed.status == ParsedInteger::Ok) {
            if (notice_shown) {
                // Blank what is left of the notice, keeping the echo.
                const int first = Linear(1, notice.row);
                for (int p = first; p < first + notice.length; ++p)
                    if (p < start || p >= echo_end) BlankCells(con, p, 1);
            }
            return parsed.value;
        }

        // Rejected: blank the echo, explain below it, and read again in the
        // same place.
        const int notice_row = con.CursorRow();
        BlankCells(con, start, static_cast<int>(line.size()));
        if (notice_shown && notice.row != notice_row) BlankCells(con, Linear(1, notice.row), notice.length);
        const std::string_view text =
            parsed.status == ParsedInteger::OutOfRange ? OutOfRangeNotice : NotANumberNotice;
        con.MoveCursor(1, notice_row);
        con.WriteText(text);
        // Blank what a longer notice from the previous try left behind.
        if (notice_shown && notice.row == notice_row)
            BlankCells(con, Linear(1, notice_row) + static_cast<int>(text.size()),
                       notice.length - static_cast<int>(text.size()));
        notice = Notice{notice_row, static_cast<int>(text.size()), start_col, start_row};
        notice_shown = true;
        con.MoveCursor(start_col, start_row);
    }
}

}  // namespace sortdemo
