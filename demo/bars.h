// The bar set and its chart as a running sort shows them.
#pragma once

#include "demo/demo_state.h"

namespace sortdemo {

// Draws a new random set into Bars, length then colour for each bar, and
// keeps a copy in SavedBars; tells the listener which set since the
// seeding it is (SetsDrawn).
void FillBars(Demo& demo);
// Puts the copy back into Bars.
void RestoreBars(Demo& demo);
// Exchanges bars a and b; with sound on, sounds for 60 ms the tone of the
// bar that now stands at a: 8000 - 110 x its length, in hertz.  The keys
// that control a sort act during the tone (WaitOutPause); returns false,
// the tone cut short, when the sort's exchange is not to be shown further:
// Esc stopped it, or a step while paused drew it afresh.
bool SwapBars(Demo& demo, int a, int b);
// Redraws all 45 rows, pausing DelayMs after each row when it is positive,
// and takes the control keys typed; returns false as SwapBars does, at once,
// wherever the drawing was.
bool DrawBars(Demo& demo);

}  // namespace sortdemo
