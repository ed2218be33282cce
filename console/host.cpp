#include "console/host.h"

namespace sortdemo {

TimeStamp UtcStamp(std::time_t seconds, long nanoseconds) {
    struct tm utc {};
    gmtime_r(&seconds, &utc);
    return TimeStamp{static_cast<std::uint16_t>(utc.tm_hour), static_cast<std::uint16_t>(utc.tm_min),
                     static_cast<std::uint16_t>(utc.tm_sec), static_cast<std::uint16_t>(nanoseconds / 10000000)};
}

TimeStamp ReadUtcClock() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return UtcStamp(now.tv_sec, now.tv_nsec);
}

}  // namespace sortdemo
