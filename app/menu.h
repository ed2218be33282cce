// The screens of the program shell: the title box, the menu under it, and
// the exit screen that shows the box once more.
#pragma once

#include <cstdint>

#include "demo/demo_state.h"

namespace sortdemo {

// Writes the five rows of the title box from the cursor, each followed by a
// new line.
void DrawTitleBox(Demo& demo);
// Draws the menu from the state and returns the number typed at its prompt.
std::int16_t ShowMenu(Demo& demo);
// Gives the screen back (as found at start), clears it and writes the
// title box with a blank row inside and the farewell line.
void ShowExitScreen(Demo& demo);

}  // namespace sortdemo
