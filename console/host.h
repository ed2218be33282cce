// The host's clock, for the consoles that run on a real host.
#pragma once

#include <cstdint>
#include <ctime>

#include "console/console.h"

namespace sortdemo {

// The time of day in universal time, from the system clock.  Only
// differences of stamps are ever used, and local time jumps when the clocks
// change.
TimeStamp ReadUtcClock();
// The stamp for a moment given as seconds since the epoch and nanoseconds.
TimeStamp UtcStamp(std::time_t seconds, long nanoseconds);

}  // namespace sortdemo
