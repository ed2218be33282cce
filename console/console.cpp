#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace sortdemo {

void Console::WriteInteger(long value) { WriteText(std::to_string(value)); }

void Console::WriteFixed(double value, int width, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    WriteText(text);
}

void Console::WriteFlag(bool flag) { WriteText(flag ? "TRUE" : "FALSE"); }

std::string Console::ReadTextLine() {
    std::string line;
    // Where each echoed character went, so Backspace and Esc can blank it
    // even when the line has wrapped onto the next row or typing in the last
    // cell scrolled it up.
    std::vector<std::pair<int, int>> echoed;
    auto erase_last = [&] {
        auto [col, row] = echoed.back();
        echoed.pop_back();
        line.pop_back();
        PutCell(col, row, ' ');
        MoveCursor(col, row);
    };
    for (;;) {
        Key key = ReadKey();
        switch (key.kind) {
            case Key::Char:
                if (static_cast<int>(line.size()) < MaxLineLength) {
                    echoed.emplace_back(CursorColumn(), CursorRow());
                    line += key.ch;
                    const int scrolls = ScrollCount();
                    WriteCell(static_cast<unsigned char>(key.ch));
                    if (const int moved = ScrollCount() - scrolls; moved > 0)
                        for (auto& position : echoed) position.second -= moved;
                }
                break;
            case Key::Backspace:
                if (!line.empty()) erase_last();
                break;
            case Key::Escape:
                while (!line.empty()) erase_last();
                break;
            case Key::Enter:
                WriteNewLine();
                return line;
            case Key::EndOfLine:
                if (line.empty()) throw EndOfInput();
                break;
            case Key::Closed:
                throw EndOfInput();
            case Key::Ignored:
                break;
        }
    }
}

namespace {

int DigitValue(char ch, int base) {
    int v = -1;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    return v < base ? v : -1;
}

// Linear index of a screen position, for comparing spans of cells.
int Linear(int col, int row) { return (row - 1) * Console::Columns + (col - 1); }

}  // namespace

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

std::int16_t Console::ReadInteger() {
    // A notice written for a rejected token, and where the retry starts.
    struct Notice {
        int row = 0;
        int length = 0;
        int retry_col = 1;
        int retry_row = 1;
    };
    Notice notice;
    bool notice_shown = false;
    auto blank = [this](int first, int count) {
        for (int p = first; p < first + count; ++p)
            if (p >= 0) PutCell(p % Columns + 1, p / Columns + 1, ' ');
    };

    for (;;) {
        const int start_col = CursorColumn();
        int start_row = CursorRow();
        const int scrolls = ScrollCount();
        std::string line = ReadTextLine();
        // Typing or Enter on the last row scrolls everything up.
        const int moved = ScrollCount() - scrolls;
        start_row -= moved;
        notice.row -= moved;
        notice.retry_row -= moved;

        const std::size_t begin = line.find_first_not_of(' ');
        if (begin == std::string::npos) {
            // Blank lines are skipped; with a notice on screen the retry
            // stays where it was rather than walking onto the notice.
            if (notice_shown) MoveCursor(notice.retry_col, std::max(1, notice.retry_row));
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
                    if (p < start || p >= echo_end) blank(p, 1);
            }
            return parsed.value;
        }

        // Rejected: blank the echo, explain below it, and read again in the
        // same place.
        const int notice_row = CursorRow();
        blank(start, static_cast<int>(line.size()));
        if (notice_shown && notice.row != notice_row) blank(Linear(1, notice.row), notice.length);
        const std::string_view text =
            parsed.status == ParsedInteger::OutOfRange ? OutOfRangeNotice : NotANumberNotice;
        MoveCursor(1, notice_row);
        WriteText(text);
        // Blank what a longer notice from the previous try left behind.
        if (notice_shown && notice.row == notice_row)
            blank(Linear(1, notice_row) + static_cast<int>(text.size()),
                  notice.length - static_cast<int>(text.size()));
        notice = Notice{notice_row, static_cast<int>(text.size()), start_col, start_row};
        notice_shown = true;
        MoveCursor(start_col, start_row);
    }
}

}  // namespace sortdemo
