// What the program's screens look like on the emulated terminal, for the
// end-to-end tests: the rows of the title box and the menu as RowText gives
// them (trailing blanks trimmed), and the bar chart read back off the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace sortdemo::e2e {

using pty::CellInfo;
using pty::DescribeWaitStatus;
using pty::DiffModes;
using pty::LaunchOptions;
using pty::Millis;
using pty::PtyTerminal;

inline constexpr int ChartRows = 45;
inline constexpr int DoneRow = 47;

inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

inline const std::string Indent(7, ' ');
inline const std::string BarGlyph = "☻";
inline const std::string Top = Indent + "╔" + Repeat("═", 61) + "╗";
inline const std::string Title = Indent + "║  ZELKOR Sort Demo Program" + std::string(35, ' ') + "║░";
inline const std::string Subtitle = Indent + "║   Shareware demo code to demonstrate Bubble sort routine.   ║░";
inline const std::string Bottom = Indent + "╚" + Repeat("═", 61) + "╝░";
inline const std::string Shadow = Indent + " " + Repeat("░", 63);
inline const std::string MenuPrompt = Indent + "Choose a sorting routine, Enter 0 to Quit:";

// Rows 1..16 of the menu before any sort has run.
inline std::vector<std::string> MenuRows(const std::string& sound = "FALSE", int delay = 0) {
    return {
        Top,
        Title,
        Subtitle,
        Bottom,
        Shadow,
        "",
        Indent + "Sort Method:           Sort Time (Seconds):",
        Indent + "1) Bubble Sort         0.00000",
        Indent + "2) Brute Force Bubble  0.00000",
        "",
        Indent + "Options:",
        Indent + "8) Enable Sound = " + sound,
        Indent + "9) Reinitialize Sort Array",
        Indent + "10) Set Delay Value (Setting = " + std::to_string(delay) + " ms)",
        "",
        MenuPrompt,
    };
}

struct ChartBar {
    int len;
    int colour;
    auto operator<=>(const ChartBar&) const = default;
};
using Chart = std::vector<ChartBar>;

// The bars on rows 1..45, or nothing unless every row holds one: a run of
// the bar glyph from column 1 in a single colour.
inline std::optional<Chart> ReadChart(const PtyTerminal& term) {
    Chart chart;
    for (int row = 1; row <= ChartRows; ++row) {
        const std::string text = term.RowText(row);
        const int len = static_cast<int>(text.size() / BarGlyph.size());
        if (len == 0 || text != Repeat(BarGlyph, len)) return std::nullopt;
        const int colour = term.Cell(1, row).fg;
        for (int col = 2; col <= len; ++col)
            if (term.Cell(col, row).fg != colour) return std::nullopt;
        chart.push_back({len, colour});
    }
    return chart;
}

}  // namespace sortdemo::e2e
