// The program's entry: start-up, the menu loop and the exit screen.
#pragma once

#include "demo/demo_state.h"

namespace sortdemo {

// Does what one menu number asks; numbers without an action do nothing.
void DoChoice(Demo& demo, int choice);
// Runs the demonstration on the console until the user quits, and returns
// the exit status, 0.
int RunDemo(Console& console);
// Runs start-up, the menu loop and the exit on a given state, for tests
// that start from a state of their own.
int RunDemo(Demo& demo);

}  // namespace sortdemo
