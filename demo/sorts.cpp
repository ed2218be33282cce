#include "demo/sorts.h"

#include "console/line_editor.h"
#include "demo/bars.h"
#include "demo/sort_controls.h"

namespace sortdemo {

namespace {

// Both methods: the first chart, then every exchange of the method with its
// tone and its chart, then the completion prompt.  A step while paused
// draws its own chart, and the sort goes on from where the step left it.
bool RunSort(Demo& demo, SortMethod method) {
    DemoState& s = demo.State;
    StartRun(s.Run, method);
    s.StartTime = demo.Con.ReadClock();
    ShowCounts(demo);
    if (!DrawBars(demo) && s.Run.Stopped) return false;
    while (const int pair = NextExchange(s.Run, s.Bars)) {
        ShowCounts(demo);
        AnnounceProgress(demo);
        if (!SwapBars(demo, pair, pair + 1)) {
            if (s.Run.Stopped) return false;
            continue;
        }
        if (!DrawBars(demo) && s.Run.Stopped) return false;
    }
    s.EndTime = demo.Con.ReadClock();
    FinishSort(demo);
    return true;
}

}  // namespace

bool BubbleSort(Demo& demo) { return RunSort(demo, SortMethod::Bubble); }

bool BruteForceBubble(Demo& demo) { return RunSort(demo, SortMethod::BruteForce); }

void FinishSort(Demo& demo) {
    DropControlKeys(demo);
    // The run's totals, if its counts are shown.
    ShowCounts(demo);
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
