// The title box and the menu screen.
#pragma once

#include <cstdint>
#include <string>

#include "demo/demo_state.h"

namespace sortdemo {

// The rows of the title box, in code page 437.
std::string TitleTopBorder();
std::string TitleRow();
std::string SubtitleRow();
std::string TitleBottomBorder();
std::string TitleShadowRow();

// Writes the five rows of the title box from the cursor, each followed by a
// new line.
void DrawTitleBox(Demo& demo);
// Draws the menu from the state and returns the number typed at its prompt.
std::int16_t ShowMenu(Demo& demo);

}  // namespace sortdemo
