#include "demo/sorts.h"

#include <chrono>

#include "console/line_editor.h"
#include "demo/bars.h"
#include "demo/chart.h"
#include "demo/sort_controls.h"
#include "demo/sort_keys.h"
#include "demo/sort_screen.h"

namespace sortdemo {

namespace {

// Both methods: the first chart, then every exchange of the method with its
// tone and its chart, then the completion prompt.  A step while paused
// draws its own chart, and the sort goes on from where the step left it.
bool RunSort(Demo& demo, SortMethod method) {
    DemoState& s = demo.State;
    StartRun(s.Run, method);
    const SortScreen screen(demo);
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
    demo.State.Run.AtPrompt = true;
    ShowSortRows(demo);
    demo.Con.MoveCursor(1, PromptRow);
    demo.Con.WriteText("Sort Completed. Press Enter to Continue.");
    ReadTextLine(demo.Con);
}

// The clock's readings are taken to the hundredth they fall in, as a clock
// that counts hundredths gives them.
double ElapsedSeconds(const Demo& demo) {
    using Hundredths = std::chrono::duration<long long, std::centi>;
    const auto ticks = std::chrono::floor<Hundredths>(demo.State.EndTime) -
                       std::chrono::floor<Hundredths>(demo.State.StartTime);
    return static_cast<double>(ticks.count()) / 100.0;
}

}  // namespace sortdemo
