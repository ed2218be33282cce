/*
 * Fills, restores, exchanges and draws the bar set, handing a false from WaitOutPause straight up
 * so that the sort stops showing what it was showing.
 */
#include "demo/bars.h"

#include "demo/chart.h"
#include "demo/sort_controls.h"
#include "demo/sort_keys.h"

namespace sortdemo {

void FillBars(Demo& demo) {
    DemoState& s = demo.State;
    for (int i = 1; i <= BarCount; ++i) {
        s.Bars[i].Len = static_cast<std::int16_t>(demo.Con.RandomBelow(MaxBarLen) + 1);
        s.Bars[i].Color = static_cast<std::int16_t>(demo.Con.RandomBelow(BarColorCount) + 1);
        s.SavedBars[i] = s.Bars[i];
    }
    ++s.SetsDrawn;
    if (demo.Ears) demo.Ears->BarsDrawn(s.SetsDrawn);
}

void RestoreBars(Demo& demo) {
    for (int i = 1; i <= BarCount; ++i) demo.State.Bars[i] = demo.State.SavedBars[i];
}

bool SwapBars(Demo& demo, int a, int b) {
    // Lengths 1 to 70 give 7890 down to 300 Hz, so hz is positive, which WaitOutPause takes to
    // mean that a tone is sounding.
    const int hz = ExchangeBars(demo, a, b);
    // Without a tone the drawing that follows takes the keys.
    if (!demo.State.SoundOn) return true;
    demo.Con.ToneOn(hz);
    const bool on = WaitOutPause(demo, ToneMs, hz);
    demo.Con.ToneOff();
    return on;
}

bool DrawBars(Demo& demo) {
    DemoState& s = demo.State;
    // Cleared first, because until the last row is drawn the screen can mix old rows with new.
    s.Run.ChartShown = false;
    for (int row = 1; row <= BarCount; ++row) {
        DrawBarRow(demo, row);
        if (s.DelayMs > 0 && !WaitOutPause(demo, s.DelayMs)) return false;
    }
    s.Run.ChartShown = true;
    demo.Con.Refresh(SortKeys());
    return WaitOutPause(demo, 0);
}

}  // namespace sortdemo
