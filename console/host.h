// The host's clock, for the consoles that run on a real host.
#pragma once

#include "console/pacing.h"

namespace sortdemo {

// The time since midnight in universal time, from the system clock: where a
// run clock starts.  Only differences of stamps are ever used, and local
// time jumps when the clocks change.
ConsoleTime UtcTimeOfDay();

}  // namespace sortdemo
