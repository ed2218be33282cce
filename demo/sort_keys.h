// The keys that control a sort while it runs, and how a sort takes them:
// Esc stops it; Space and p pause it and go on; Right and n step on, Left
// and b back; + and - make it faster and slower; c shows or hides its
// counts.  Esc cancels: it takes the keys typed before it along, and what
// the terminal has not yet shown of the sort is dropped, so that the menu
// comes at once.
#pragma once

#include <cstdint>
#include <optional>

#include "console/key.h"
#include "demo/demo_state.h"

namespace sortdemo {

enum class SortControl : std::uint8_t { Stop, Pause, StepOn, StepBack, Faster, Slower, Counts };

// What `key` does to a running sort, if it controls one.
std::optional<SortControl> SortControlOf(Key key);
inline bool IsControlKey(Key key) { return SortControlOf(key).has_value(); }
// The keys that control a sort, Esc cancelling, for the console's waits.
const KeySet& SortKeys();

// The first control key typed and not yet read, taken, or nothing; the
// input closed stops the sort as Esc does.  Looks without waiting.
std::optional<SortControl> TakeSortKey(Demo& demo);
// Waits for a control key, and takes it as TakeSortKey does.
SortControl ReadSortKey(Demo& demo);

// Takes off the control keys still waiting when a sort ends (a step that
// ended it, with more typed): they were the sort's, not the prompt's.  Other
// keys stay, but those an Esc among them takes with it.
void DropControlKeys(Demo& demo);

}  // namespace sortdemo
