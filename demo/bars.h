// The bar set and its chart.
#pragma once

#include "demo/demo_state.h"

namespace sortdemo {

inline constexpr int ChartEraseWidth = 72;  // wider than the longest bar
inline constexpr unsigned char BarCell = 2;  // the ☻ glyph
inline constexpr int ToneMs = 60;

// Draws a new random set into Bars, length then colour for each bar, and
// keeps a copy in SavedBars.
void FillBars(Demo& demo);
// Puts the copy back into Bars.
void RestoreBars(Demo& demo);
// Exchanges bars a and b; with sound on, sounds for 60 ms the tone of the
// bar that now stands at a: 8000 - 110 x its length, in hertz.  Returns
// false when Esc was pressed: the tone is cut short, and the sort is to stop.
bool SwapBars(Demo& demo, int a, int b);
// Redraws all 45 rows, pausing DelayMs after each row when it is positive.
// Returns false when Esc was pressed, at once, wherever the drawing was.
bool DrawBars(Demo& demo);

}  // namespace sortdemo
