// What the speed and counts keys change while a sort runs or is paused: the
// per-row delay, along a ladder, and whether the counts show on row 48.
#pragma once

#include <array>

#include "demo/demo_state.h"
#include "demo/sort_keys.h"

namespace sortdemo {

// The per-row delays that + and - step along, in milliseconds.
inline constexpr std::array<int, 10> DelayLadder = {0, 1, 2, 5, 10, 20, 50, 100, 200, 500};
// The next delay along the ladder, shorter or longer.  A delay off the
// ladder goes to the next step in that direction; one past an end of it
// stays.  A delay below 0 is none, as 0 is: shorter leaves it, longer makes
// it 1.
int ShorterDelay(int ms);
int LongerDelay(int ms);

// The delay one step shorter (Faster) or longer (Slower), said to the
// listener.  A row's pause under way (`left` not null) becomes as long as
// the new delay would have made it: what is left of it may go below 0, a
// pause that would have ended that long ago.
void ChangeDelay(Demo& demo, SortControl control, int* left);
// The counts shown, or hidden, and said so.
void ToggleCounts(Demo& demo);

}  // namespace sortdemo
