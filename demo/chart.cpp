#include "demo/chart.h"

#include <algorithm>
#include <utility>

#include "demo/sort_keys.h"

namespace sortdemo {

namespace {

// One cell of a row at half height: bar `upper` above, `lower` (if any)
// below, at column `col`.  Where both reach it in two colours, the one of
// the two that is dark (0 to 7) is the background where one is: a terminal
// with 8 colours draws a bright background dark.
Cell HalfCell(const Bar& upper, const Bar* lower, int col) {
    const auto fg = [](const Bar& bar) { return static_cast<std::uint8_t>(bar.Color); };
    const bool up = col <= upper.Len;
    const bool down = lower != nullptr && col <= lower->Len;
    if (up && down) {
        if (upper.Color == lower->Color) return {FullBlock, fg(upper), 0};
        if (lower->Color >= 8 && upper.Color < 8) return {LowerHalfBlock, fg(*lower), fg(upper)};
        return {UpperHalfBlock, fg(upper), fg(*lower)};
    }
    if (up) return {UpperHalfBlock, fg(upper), 0};
    if (down) return {LowerHalfBlock, fg(*lower), 0};
    return {' ', fg(upper), 0};
}

// Row k of the chart at half height, bars 2k - 1 and 2k, as runs of like
// cells.
void DrawHalfRow(Demo& demo, int k) {
    const BarSet& bars = demo.State.Bars;
    const Bar& upper = bars[2 * k - 1];
    const Bar* lower = 2 * k <= BarCount ? &bars[2 * k] : nullptr;
    Console& con = demo.Con;
    con.MoveCursor(1, k);
    for (int col = 1; col <= ChartEraseWidth;) {
        const Cell cell = HalfCell(upper, lower, col);
        int end = col + 1;
        while (end <= ChartEraseWidth && HalfCell(upper, lower, end) == cell) ++end;
        con.SetForeground(cell.colour);
        con.SetBackground(cell.back);
        con.WriteText(std::string(static_cast<std::size_t>(end - col), static_cast<char>(cell.code)));
        col = end;
    }
    con.SetForeground(upper.Color);
    con.SetBackground(0);
}

// The free column right of the longest bar, one blank away from it.  It lies
// within the columns that every drawing of a row blanks, so a redraw takes
// the marks away.
int MarkColumn(const BarSet& bars) {
    int longest = 0;
    for (const Bar& bar : bars.items) longest = std::max<int>(longest, bar.Len);
    return std::min(longest, MaxBarLen) + 2;
}

}  // namespace

void DrawChartRows(Demo& demo) {
    // At half height each row once, from its upper bar.
    const int step = HalfHeight(demo.Con) ? 2 : 1;
    for (int bar = 1; bar <= BarCount; bar += step) DrawBarRow(demo, bar);
}

void DrawBarRow(Demo& demo, int row) {
    if (HalfHeight(demo.Con)) return DrawHalfRow(demo, (row + 1) / 2);
    static const std::string blanks(ChartEraseWidth, ' ');
    const Bar& bar = demo.State.Bars[row];
    Console& con = demo.Con;
    con.SetForeground(bar.Color);
    con.MoveCursor(1, row);
    con.WriteText(blanks);
    con.WriteNewLine();
    con.MoveCursor(1, row);
    for (int cell = 0; cell < bar.Len; ++cell) con.WriteCell(BarCell);
}

void DrawChart(Demo& demo) {
    SortRun& run = demo.State.Run;
    run.ChartShown = false;
    DrawChartRows(demo);
    run.ChartShown = true;
    demo.Con.Refresh(SortKeys());
}

int ExchangeBars(Demo& demo, int a, int b) {
    DemoState& s = demo.State;
    std::swap(s.Bars[a], s.Bars[b]);
    s.Run.ChartShown = false;
    return 8000 - 110 * s.Bars[a].Len;
}

void DrawMarks(Demo& demo, unsigned char mark) {
    Console& con = demo.Con;
    const int pair = demo.State.Run.At.LastCompared;
    if (pair == 0) return;
    const int col = con.CursorColumn(), row = con.CursorRow(), colour = con.Foreground();
    con.SetForeground(ControlsColour);
    for (int bar : {pair, pair + 1}) {
        con.MoveCursor(MarkColumn(demo.State.Bars), ChartRowOf(con, bar));
        con.WriteCell(mark);
    }
    con.SetForeground(colour);
    con.MoveCursor(col, row);
}

void WriteLine(Console& con, int row, const std::string& text) {
    const int col = con.CursorColumn(), at_row = con.CursorRow(), colour = con.Foreground();
    con.SetForeground(ControlsColour);
    con.MoveCursor(1, row);
    std::string line = text.substr(0, Console::Columns - 1);
    line.resize(Console::Columns - 1, ' ');
    con.WriteText(line);
    con.SetForeground(colour);
    con.MoveCursor(col, at_row);
}

void ShowCounts(Demo& demo) {
    if (!demo.State.ShowCounts) return;
    const SortCounts& counts = demo.State.Run.At.Counts;
    WriteLine(demo.Con, CountsRow,
              "Pass " + std::to_string(counts.Pass) + "   Comparisons " + std::to_string(counts.Comparisons) +
                  "   Exchanges " + std::to_string(counts.Exchanges));
}

}  // namespace sortdemo
