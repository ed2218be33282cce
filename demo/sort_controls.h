// The keys that control a sort (sort_keys.h), acted on while it runs.  A
// user who presses none of them sees the sort exactly as without them.
#pragma once

#include "demo/demo_state.h"

namespace sortdemo {

// Waits out one pause of a running sort, `ms` long: the tone of an exchange
// (tone_hz, which is sounding) or, with tone_hz 0, the delay after a drawn
// row; 0 only takes the control keys typed so far.  Acts on the control
// keys as they come, the pause going on afterwards for the time it had left
// (a new delay makes a row's pause as long as the new delay).  A key that
// pauses the sort stops the tone, which sounds again for its rest on going
// on (PauseSort).
//
// Returns true when the exchange under way is to be shown to its end;
// false when the sort was stopped (Run.Stopped) or, paused, stepped on or
// back, which drew the chart afresh.
bool WaitOutPause(Demo& demo, int ms, int tone_hz = 0);

// Tells the listener how the running sort stands, the pass and the
// exchanges so far, for a screen reader to say now and then.
void AnnounceProgress(Demo& demo);

}  // namespace sortdemo
