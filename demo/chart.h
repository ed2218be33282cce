// What a sort shows: the chart of the bars, one bar a row, drawn a row at a
// time or whole, the tone of an exchange, and the lines under the chart
// that the keys controlling the sort write.
#pragma once

#include <string>

#include "demo/demo_state.h"

namespace sortdemo {

inline constexpr int ChartEraseWidth = 72;   // wider than the longest bar
inline constexpr unsigned char BarCell = 2;  // the ☻ glyph
inline constexpr int ToneMs = 60;
inline constexpr int CountsRow = 48;
inline constexpr int PausedRow = 49;
inline constexpr int DelayRow = 50;
inline constexpr int ControlsColour = 15;

// Bar `row` on its row: blanks to column 72 in its colour, then its cells
// from column 1.
void DrawBarRow(Demo& demo, int row);
// All 45 rows at once, then shown: the chart as the bars stand.
void DrawChart(Demo& demo);
// Exchanges bars a and b, and returns the tone that goes with it, that of
// the bar now at a: 8000 - 110 x its length, in hertz.  The chart no longer
// shows the bars as they stand.
int ExchangeBars(Demo& demo, int a, int b);

// Writes `text` from column 1 of `row`, blanking the rest of what was there
// up to column 79 (writing in column 80 of the last row would scroll), in
// the controls' colour; the cursor and colour are put back, so that a
// drawing under way goes on as if nothing had been written.
void WriteLine(Console& con, int row, const std::string& text);
// The counts line on row 48, when the counts are shown: the pass, the
// comparisons and the exchanges so far.
void ShowCounts(Demo& demo);

}  // namespace sortdemo
