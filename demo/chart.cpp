#include "demo/chart.h"

#include <utility>

#include "demo/sort_keys.h"

namespace sortdemo {

void DrawBarRow(Demo& demo, int row) {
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
    for (int row = 1; row <= BarCount; ++row) DrawBarRow(demo, row);
    run.ChartShown = true;
    demo.Con.Refresh(SortKeys());
}

int ExchangeBars(Demo& demo, int a, int b) {
    DemoState& s = demo.State;
    std::swap(s.Bars[a], s.Bars[b]);
    s.Run.ChartShown = false;
    return 8000 - 110 * s.Bars[a].Len;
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
