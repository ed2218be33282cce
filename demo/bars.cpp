#include "demo/bars.h"

#include <string>
#include <utility>

namespace sortdemo {

void FillBars(Demo& demo) {
    DemoState& s = demo.State;
    for (int i = 1; i <= BarCount; ++i) {
        s.Bars[i].Len = static_cast<std::int16_t>(demo.Con.RandomBelow(MaxBarLen) + 1);
        s.Bars[i].Color = static_cast<std::int16_t>(demo.Con.RandomBelow(BarColorCount) + 1);
        s.SavedBars[i] = s.Bars[i];
    }
}

void RestoreBars(Demo& demo) {
    for (int i = 1; i <= BarCount; ++i) demo.State.Bars[i] = demo.State.SavedBars[i];
}

bool SwapBars(Demo& demo, int a, int b) {
    DemoState& s = demo.State;
    std::swap(s.Bars[a], s.Bars[b]);
    if (s.SoundOn) {
        demo.Con.ToneOn(8000 - 110 * s.Bars[a].Len);
        demo.Con.PauseMs(ToneMs);
        demo.Con.ToneOff();
        return !demo.Con.TakeEscape();
    }
    // Without a tone the drawing that follows looks for Esc.
    return true;
}

bool DrawBars(Demo& demo) {
    static const std::string blanks(ChartEraseWidth, ' ');
    DemoState& s = demo.State;
    Console& con = demo.Con;
    for (int i = 1; i <= BarCount; ++i) {
        con.SetForeground(s.Bars[i].Color);
        con.MoveCursor(1, i);
        con.WriteText(blanks);
        con.WriteNewLine();
        con.MoveCursor(1, i);
        for (int cell = 0; cell < s.Bars[i].Len; ++cell) con.WriteCell(BarCell);
        if (s.DelayMs > 0) {
            con.PauseMs(s.DelayMs);
            if (con.TakeEscape()) return false;
        }
    }
    con.Refresh();
    return !con.TakeEscape();
}

}  // namespace sortdemo
