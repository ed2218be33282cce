/*
 * Fits a sort's chart and the lines under it to the window's height. ShowSortRows decides from the
 * flags in demo.State, so a caller sets AtPrompt, Paused or ShowCounts first and calls it
 * afterwards. SortScreen makes the first choice and hooks Relayout to window changes, which
 * redraws the chart and chooses again, until the destructor unhooks it.
 */
#include "demo/sort_screen.h"

#include <array>

#include "demo/chart.h"
#include "demo/sort_pause.h"

namespace sortdemo {

namespace {

// The lines under the chart in their order on the screen, and the order in
// which they take the rows there are when there are too few for all.
enum Line : std::uint8_t { Prompt, Counts, Paused, Delay, LineCount };
constexpr std::array<int, LineCount> LineRows = {PromptRow, CountsRow, PausedRow, DelayRow};
constexpr std::array<Line, LineCount> Precedence = {Prompt, Paused, Counts, Delay};

void Relayout(Demo& demo) {
    Console& con = demo.Con;
    const int col = con.CursorColumn(), row = con.CursorRow(), fg = con.Foreground(), bg = con.Background();
    DrawChartRows(demo);
    if (demo.State.Run.Paused) DrawMarks(demo, CompareMark);
    ShowSortRows(demo);
    con.SetForeground(fg);
    con.SetBackground(bg);
    con.MoveCursor(col, row);
}

}  // namespace

void ShowSortRows(Demo& demo) {
    Console& con = demo.Con;
    if (!HalfHeight(con)) {
        con.ShowRows(SameRows());
        return;
    }
    RowMap rows{};
    for (int row = 1; row <= HalfChartRows; ++row) rows[static_cast<std::size_t>(row - 1)] = static_cast<std::uint8_t>(row);
    const int room = con.RowsShown() - HalfChartRows;
    const SortRun& run = demo.State.Run;
    std::array<bool, LineCount> shown = {run.AtPrompt, demo.State.ShowCounts, run.Paused, run.Paused};
    if (room >= LineCount) {
        shown.fill(true);
    } else {
        int left = room;
        // Precedence decides who gets a row, the loop below where it goes. With room for 2 in a
        // paused sort showing its counts, Paused and Counts fit and Delay drops out; window row 24
        // then shows row 48 and row 25 row 49.
        for (const Line line : Precedence) {
            if (!shown[line]) continue;
            if (left > 0) --left;
            else shown[line] = false;
        }
    }
    int at = HalfChartRows;
    for (int line = 0; line < LineCount; ++line)
        if (shown[static_cast<std::size_t>(line)]) rows[static_cast<std::size_t>(at++)] = static_cast<std::uint8_t>(LineRows[static_cast<std::size_t>(line)]);
    con.ShowRows(rows);
}

SortScreen::SortScreen(Demo& demo) : demo_(demo) {
    // The handler keeps a reference to demo, which must outlive this object.
    demo.Con.OnRowsShownChange([&demo] { Relayout(demo); });
    ShowSortRows(demo);
}

SortScreen::~SortScreen() {
    demo_.Con.OnRowsShownChange({});
    demo_.Con.ShowRows(SameRows());
}

}  // namespace sortdemo
