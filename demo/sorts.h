// The two sort methods and the timing of a run.
#pragma once

#include "demo/demo_state.h"

namespace sortdemo {

// Passes over all 44 neighbouring pairs until a pass exchanges nothing,
// redrawing the chart after every exchange; then the completion prompt.
// The keys of sort_keys.h act while it runs, and the run's counts are
// in State.Run.  Returns false, without EndTime or the prompt, when Esc
// stopped it.
bool BubbleSort(Demo& demo);
// Always 45 passes of 44 comparisons, with the same exchanges and drawings,
// controlled and stopped by the same keys.
bool BruteForceBubble(Demo& demo);
// "Sort Completed. Press Enter to Continue." on row 47, then one line read.
void FinishSort(Demo& demo);
// Seconds from StartTime to EndTime, in hundredths, however long the sort.
double ElapsedSeconds(const Demo& demo);

}  // namespace sortdemo
