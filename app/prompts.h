// The two settings prompts, written where the menu's input left the cursor.
#pragma once

#include "demo/demo_state.h"

namespace sortdemo {

// Sets SoundOn from the first character of the answer: y or Y turns sound
// effects on, anything else off; an empty answer changes nothing.
void AskSound(Demo& demo);
// Sets DelayMs to the number typed.
void AskDelay(Demo& demo);

}  // namespace sortdemo
