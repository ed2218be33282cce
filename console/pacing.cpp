/*
 * Computes pause deadlines and held time purely from the times its callers pass in.
 */
#include "console/pacing.h"

namespace sortdemo {

ConsoleTime PauseChain::Deadline(ConsoleTime now, ConsoleTime length) const {
    // With the last deadline at 100 ms and length 10, asking at 130 gives 110, at 131 gives 141.
    const bool follows = last_ && now - *last_ <= length + CatchUp;
    return (follows ? *last_ : now) + length;
}

bool HoldClock::Hold(ConsoleTime now) {
    if (holds_++ > 0) return false;
    since_ = now;
    return true;
}

bool HoldClock::Release(ConsoleTime now) {
    if (holds_ == 0 || --holds_ > 0) return false;
    total_ += now - since_;
    return true;
}

}  // namespace sortdemo
