#include "console/console.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <string>
#include <version>

namespace sortdemo {

void Console::WriteInteger(long value) { WriteText(std::to_string(value)); }

void Console::WriteFixed(double value, int width, int decimals) {
    // to_chars, unlike printf, never takes the decimal point from the locale.
    char digits[400];
#if defined(__cpp_lib_to_chars)
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    const std::string_view text(digits, error == std::errc{} ? static_cast<std::size_t>(end - digits) : 0);
#else
    // A standard library without to_chars for floating point (emscripten's,
    // and libc++ 14's): printf, whose decimal point is the locale's, put
    // back to a point.
    const int length = std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    std::string text(digits, length > 0 ? std::min(static_cast<std::size_t>(length), sizeof digits - 1) : 0);
    const std::string_view point = std::localeconv()->decimal_point;
    if (const auto at = text.find(point); point != "." && !point.empty() && at != std::string::npos)
        text.replace(at, point.size(), ".");
#endif
    if (static_cast<int>(text.size()) < width) WriteText(std::string(static_cast<std::size_t>(width) - text.size(), ' '));
    WriteText(text);
}

void Console::WriteFlag(bool flag) { WriteText(flag ? "TRUE" : "FALSE"); }

const CellScreen& GridConsole::ShownScreen() const {
    if (same_rows_) return grid_;
    shown_.ShowRowsOf(grid_, rows_);
    return shown_;
}

void GridConsole::SetRowsShown(int rows) {
    rows = std::clamp(rows, 1, Rows);
    if (rows == rows_shown_) return;
    rows_shown_ = rows;
    if (relayout_) relayout_();
}

}  // namespace sortdemo
