// What a sort shows: the chart of the bars, drawn a row at a time or whole,
// the tone of an exchange, and the lines under the chart that the keys
// controlling the sort write.
//
// Where the window shows all 50 rows the chart is one bar a row, bar i on
// row i, and the lines are rows 47 to 50.  On a window of fewer rows it is
// drawn at half height: two bars a row, in rows 1 to 23, bar 2k - 1 in the
// upper half of row k and bar 2k in the lower (the half and full blocks,
// 223, 220 and 219, in the bars' colours as foreground and background).
// The lines are still written on rows 47 to 50, and the window shows under
// the chart as many of them as it has rows for (sort_screen.h).
#pragma once

#include <string>

#include "demo/demo_state.h"

namespace sortdemo {

inline constexpr int ChartEraseWidth = 72;   // wider than the longest bar
inline constexpr unsigned char BarCell = 2;  // the ☻ glyph
inline constexpr unsigned char UpperHalfBlock = 223, LowerHalfBlock = 220, FullBlock = 219;
inline constexpr int HalfChartRows = 23;     // 45 bars, two a row
inline constexpr int ToneMs = 60;
inline constexpr int PromptRow = 47;
inline constexpr int CountsRow = 48;
inline constexpr int PausedRow = 49;
inline constexpr int DelayRow = 50;
inline constexpr int ControlsColour = 15;

// Whether the chart is drawn at half height: the window shows fewer than
// the screen's 50 rows.
inline bool HalfHeight(const Console& con) { return con.RowsShown() < Console::Rows; }
// The screen row that shows bar `bar`.
inline int ChartRowOf(const Console& con, int bar) { return HalfHeight(con) ? (bar + 1) / 2 : bar; }

// Bar `row` on its row: blanks to column 72 in its colour, then its cells
// from column 1.  At half height, the row it shares with its neighbour,
// both as they stand, to column 72; the foreground is left at the upper
// bar's colour and the background black.
void DrawBarRow(Demo& demo, int row);
// Every row of the chart as the bars stand, not shown yet.
void DrawChartRows(Demo& demo);
// All 45 rows at once, then shown: the chart as the bars stand.
void DrawChart(Demo& demo);
// Exchanges bars a and b, and returns the tone that goes with it, that of
// the bar now at a: 8000 - 110 x its length, in hertz.  The chart no longer
// shows the bars as they stand.
int ExchangeBars(Demo& demo, int a, int b);
// `mark` right of the longest bar, on the rows of the pair last compared,
// in the controls' colour (a blank takes the marks away); nothing before
// the first comparison.  The cursor and colour are put back.
void DrawMarks(Demo& demo, unsigned char mark);

// Writes `text` from column 1 of `row`, blanking the rest of what was there
// up to column 79 (writing in column 80 of the last row would scroll), in
// the controls' colour; the cursor and colour are put back, so that a
// drawing under way goes on as if nothing had been written.
void WriteLine(Console& con, int row, const std::string& text);
// The counts line on row 48, when the counts are shown: the pass, the
// comparisons and the exchanges so far.
void ShowCounts(Demo& demo);

}  // namespace sortdemo
