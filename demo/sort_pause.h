// A sort paused by its user: the chart stands and the clock with it, the
// two bars last compared marked right of the chart, row 49 naming the keys
// and row 50 the delay.  While paused, Right or n makes the next exchange
// and Left or b takes the last one back, each drawn at once with its tone;
// + and - and c change the speed and the counts; Space or p goes on, Esc
// stops the sort.
#pragma once

#include "demo/demo_state.h"
#include "demo/sort_keys.h"

namespace sortdemo {

// The pair last compared is marked with a ◄ in the controls' colour.
inline constexpr unsigned char CompareMark = 0x11;

// What a paused sort comes to.
enum class Resumed : bool {
    AsItWas,  // going on, what was under way (its chart, its pauses, its tone) is shown on to its end
    Changed,  // stopped (Run.Stopped), or stepped away: the exchange under way is not to be shown further
};

// Holds the sort from the key that paused it, `control` (Pause, StepOn or
// StepBack: an arrow, n or b pauses and steps at once), until one makes it
// go on, or stop.  A chart under way is finished at once, so that the pause
// shows the bars as they stand.  `left`, when not null, is a row's pause
// under way, which the speed keys change.  Steps that end where they
// started leave the sort as it was, and timed as if it had not been paused.
Resumed PauseSort(Demo& demo, SortControl control, int* left);

}  // namespace sortdemo
