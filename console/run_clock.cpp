/*
 * Turns steady-clock time into a time of day; a program hold is entered in both hold clocks, so
 * reading subtracts only clock_.
 */
#include "console/run_clock.h"

#include <chrono>

namespace sortdemo {

TimeStamp RunClock::Read(ConsoleTime now) const {
    using namespace std::chrono;
    // The cast truncates: 12,349 ms counts as 1,234 hundredths.
    const auto hundredths = duration_cast<duration<long long, std::centi>>(day_at_start_ + RunTime(now)).count();
    // A run that goes on past midnight reads the next day's time.
    const long long of_day = hundredths % (24LL * 60 * 60 * 100);
    return TimeStamp{static_cast<std::uint16_t>(of_day / (60 * 60 * 100)),
                     static_cast<std::uint16_t>(of_day / (60 * 100) % 60),
                     static_cast<std::uint16_t>(of_day / 100 % 60), static_cast<std::uint16_t>(of_day % 100)};
}

bool RunClock::HoldProgram(ConsoleTime now) {
    clock_.Hold(now);
    return program_.Hold(now);
}

bool RunClock::ReleaseProgram(ConsoleTime now) {
    // Without this check, a release with no program hold would end a hold placed on the clock
    // alone.
    if (!program_.Held()) return false;
    clock_.Release(now);
    return program_.Release(now);
}

}  // namespace sortdemo
