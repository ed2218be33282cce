/*
 * Carries out the speed and counts keys: each changes its setting in demo.State, brings the screen
 * or the pause under way into line, and announces the result.
 */
#include "demo/sort_settings.h"

#include <algorithm>
#include <string>

#include "demo/chart.h"
#include "demo/sort_screen.h"

namespace sortdemo {

int ShorterDelay(int ms) {
    // Searched from the longest step down, so the first one below ms is the nearest: 30 gives 20,
    // and 0 finds none and stays.
    const auto shorter = std::find_if(DelayLadder.rbegin(), DelayLadder.rend(), [ms](int step) { return step < ms; });
    return shorter == DelayLadder.rend() ? ms : *shorter;
}

int LongerDelay(int ms) {
    // Without the clamp a delay of -5 would go to 0, which is no longer a pause.
    const auto longer = std::find_if(DelayLadder.begin(), DelayLadder.end(),
                                     [ms](int step) { return step > std::max(ms, 0); });
    return longer == DelayLadder.end() ? ms : *longer;
}

// With 15 of 20 ms left, Faster makes the delay 10 and leaves 15 + 10 - 20 = 5, as 5 ms have gone.
void ChangeDelay(Demo& demo, SortControl control, int* left) {
    DemoState& s = demo.State;
    const int before = s.DelayMs;
    s.DelayMs = static_cast<std::int16_t>(control == SortControl::Faster ? ShorterDelay(before) : LongerDelay(before));
    // Not held at 0: after a delay shorter than the time gone, the next
    // change still counts from the row's start.
    if (left) *left += std::max<int>(s.DelayMs, 0) - std::max(before, 0);
    Announce(demo, "Delay per row: " + std::to_string(std::max<int>(s.DelayMs, 0)) + " ms.");
}

void ToggleCounts(Demo& demo) {
    DemoState& s = demo.State;
    s.ShowCounts = !s.ShowCounts;
    if (s.ShowCounts) ShowCounts(demo);
    else WriteLine(demo.Con, CountsRow, "");
    // At half height the counts take or free a row, so the rows are chosen again once the flag has
    // changed.
    ShowSortRows(demo);
    const SortCounts& counts = s.Run.At.Counts;
    Announce(demo, s.ShowCounts ? "Counts shown: pass " + std::to_string(counts.Pass) + ", " +
                                      std::to_string(counts.Comparisons) + " comparisons, " +
                                      std::to_string(counts.Exchanges) + " exchanges."
                                : "Counts hidden.");
}

}  // namespace sortdemo
