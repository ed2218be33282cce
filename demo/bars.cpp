/*
 * Fills, restores, exchanges and charts the bars in the shared state; exchange and chart pass
 * WaitOutPause's false up to end the showing early.
 */
#include "demo/bars.h"

#include "demo/sort_controls.h"

#include <string>
#include <utility>

namespace sortdemo {

void FillBars(Demo& demo) {
    DemoState& s = demo.State;
    for (int i = 1; i <= BarCount; ++i) {
        // Length before colour, bar by bar: another order would draw different bars from the same
        // seed.
        s.Bars[i].Len = static_cast<std::int16_t>(demo.Con.RandomBelow(MaxBarLen) + 1);
        s.Bars[i].Color = static_cast<std::int16_t>(demo.Con.RandomBelow(BarColorCount) + 1);
        s.SavedBars[i] = s.Bars[i];
    }
    demo.Con.BarsDrawn(++s.SetsDrawn);
}

void RestoreBars(Demo& demo) {
    for (int i = 1; i <= BarCount; ++i) demo.State.Bars[i] = demo.State.SavedBars[i];
}

bool SwapBars(Demo& demo, int a, int b) {
    DemoState& s = demo.State;
    std::swap(s.Bars[a], s.Bars[b]);
    // Makes a pause during the tone finish the chart before marking bars.
    s.Run.ChartShown = false;
    if (s.SoundOn) {
        // Read after the exchange: length 70 gives 300 Hz, length 1 gives 7890.
        const int hz = 8000 - 110 * s.Bars[a].Len;
        demo.Con.ToneOn(hz);
        const bool on = WaitOutPause(demo, ToneMs, hz);
        demo.Con.ToneOff();
        return on;
    }
    // Without a tone the drawing that follows takes the keys.
    return true;
}

bool DrawBars(Demo& demo) {
    static const std::string blanks(ChartEraseWidth, ' ');
    DemoState& s = demo.State;
    Console& con = demo.Con;
    s.Run.ChartShown = false;
    for (int i = 1; i <= BarCount; ++i) {
        con.SetForeground(s.Bars[i].Color);
        con.MoveCursor(1, i);
        con.WriteText(blanks);
        con.WriteNewLine();
        con.MoveCursor(1, i);
        for (int cell = 0; cell < s.Bars[i].Len; ++cell) con.WriteCell(BarCell);
        if (s.DelayMs > 0 && !WaitOutPause(demo, s.DelayMs)) return false;
    }
    // Set before the last wait, so that a pause there does not redraw.
    s.Run.ChartShown = true;
    con.Refresh();
    // With no row delay, keys are taken only here.
    return WaitOutPause(demo, 0);
}

}  // namespace sortdemo
