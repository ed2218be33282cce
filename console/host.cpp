#include "console/host.h"

#include <ctime>

namespace sortdemo {

ConsoleTime UtcTimeOfDay() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // POSIX time has no leap seconds: every day is 86400 of them.
    return std::chrono::seconds(now.tv_sec % 86400) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace sortdemo
