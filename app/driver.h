// The program's entry: start-up, the menu loop and the exit screen.
#pragma once

#include "demo/demo_state.h"

namespace sortdemo {

// Does what one menu number asks; numbers without an action do nothing.
void DoChoice(Demo& demo, int choice);
// Runs the demonstration on the console until the user quits, and returns
// the exit status, 0.  The bars it starts with are the `first_set`th set the
// seeded random source draws (a link to a set that 9 drew); with 1 or less
// the first.  `ears`, if given, hears the words for a screen reader and the
// sets drawn.
int RunDemo(Console& console, int first_set = 1, Listener* ears = nullptr);
// Runs start-up, the menu loop and the exit on a given state, for tests
// that start from a state of their own.
int RunDemo(Demo& demo, int first_set = 1);

}  // namespace sortdemo
