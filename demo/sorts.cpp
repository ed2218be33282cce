#include "demo/sorts.h"

#include "console/line_editor.h"
#include "demo/bars.h"

namespace sortdemo {

bool BubbleSort(Demo& demo) {
    DemoState& s = demo.State;
    s.StartTime = demo.Con.ReadClock();
    if (!DrawBars(demo)) return false;
    bool sorted;
    do {
        sorted = true;
        for (int i = 1; i < BarCount; ++i) {
            if (s.Bars[i + 1].Len < s.Bars[i].Len) {
                if (!SwapBars(demo, i, i + 1)) return false;
                sorted = false;
                if (!DrawBars(demo)) return false;
            }
        }
    } while (!sorted);
    s.EndTime = demo.Con.ReadClock();
    FinishSort(demo);
    return true;
}

bool BruteForceBubble(Demo& demo) {
    DemoState& s = demo.State;
    s.StartTime = demo.Con.ReadClock();
    if (!DrawBars(demo)) return false;
    for (int pass = 1; pass <= BarCount; ++pass) {
        for (int j = 1; j < BarCount; ++j) {
            if (s.Bars[j + 1].Len < s.Bars[j].Len) {
                if (!SwapBars(demo, j, j + 1)) return false;
                if (!DrawBars(demo)) return false;
            }
        }
    }
    s.EndTime = demo.Con.ReadClock();
    FinishSort(demo);
    return true;
}

void FinishSort(Demo& demo) {
    demo.Con.MoveCursor(1, 47);
    demo.Con.WriteText("Sort Completed. Press Enter to Continue.");
    ReadTextLine(demo.Con);
}

namespace {

double SecondsOfDay(const TimeStamp& t) {
    const long whole = (t.Hour * 60L + t.Minute) * 60L + t.Second;
    return static_cast<double>(whole) + t.Hundredths / 100.0;
}

}  // namespace

double ElapsedSeconds(const Demo& demo) {
    double elapsed = SecondsOfDay(demo.State.EndTime) - SecondsOfDay(demo.State.StartTime);
    // A run that went past midnight ended on the next day.
    if (elapsed < 0) elapsed += 24.0 * 60 * 60;
    return elapsed;
}

}  // namespace sortdemo
