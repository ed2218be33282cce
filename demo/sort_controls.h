// The keys that control a sort while it runs (IsControlKey), and what they
// show: Esc stops it; Space or p pauses it, the chart standing and the clock
// with it, and goes on; while paused, Right or n makes the next exchange and
// Left or b takes the last one back, the two bars last compared marked
// right of the chart; + and - make the per-row delay shorter and longer;
// c shows or hides the counts on row 48.  A user who presses none of them
// sees the sort exactly as without them.
#pragma once

#include <array>

#include "demo/demo_state.h"

namespace sortdemo {

inline constexpr int CountsRow = 48;
inline constexpr int PausedRow = 49;
inline constexpr int DelayRow = 50;
// The pair last compared is marked with a ◄ in this colour.
inline constexpr unsigned char CompareMark = 0x11;
inline constexpr int ControlsColour = 15;

// The per-row delays that + and - step along, in milliseconds.
inline constexpr std::array<int, 10> DelayLadder = {0, 1, 2, 5, 10, 20, 50, 100, 200, 500};
// The next delay along the ladder, shorter or longer.  A delay off the
// ladder goes to the next step in that direction; one past an end of it
// stays.  A delay below 0 is none, as 0 is: shorter leaves it, longer makes
// it 1.
int ShorterDelay(int ms);
int LongerDelay(int ms);

// Waits out one pause of a running sort, `ms` long: the tone of an exchange
// (tone_hz, which is sounding) or, with tone_hz 0, the delay after a drawn
// row; 0 only takes the control keys typed so far.  Acts on the control
// keys as they come, the pause going on afterwards for the time it had left
// (a new delay makes a row's pause as long as the new delay).  Paused, the
// tone stops and sounds again for its rest on going on, and a chart under
// way is finished at once, so that the pause shows the bars as they stand.
//
// Returns true when the exchange under way is to be shown to its end;
// false when the sort was stopped (Run.Stopped) or, paused, stepped on or
// back, which drew the chart afresh.  While a step is being made (Run.Paused)
// a tone's pause runs its time, cut short by the next control key, and a
// row's does not wait at all.
bool WaitOutPause(Demo& demo, int ms, int tone_hz = 0);

// Tells the console how the running sort stands, the pass and the
// exchanges so far, for a screen reader to say now and then.
void AnnounceProgress(Demo& demo);

// Takes off the control keys still waiting when a sort ends (a step that
// ended it, with more typed): they were the sort's, not the prompt's.  Other
// keys stay, but those an Esc among them takes with it.
void DropControlKeys(Demo& demo);

// The counts line on row 48, when the counts are shown: the pass, the
// comparisons and the exchanges so far.
void ShowCounts(Demo& demo);

}  // namespace sortdemo
