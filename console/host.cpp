#include "console/host.h"

#include <unistd.h>

#include <chrono>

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

void RandomSource::Seed(std::span<const std::uint32_t> words) {
    std::seed_seq seed(words.begin(), words.end());
    engine_.seed(seed);
}

void RandomSource::SeedFromHost() {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const std::uint32_t words[] = {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                                   static_cast<std::uint32_t>(getpid()), std::random_device{}()};
    Seed(words);
}

int RandomSource::Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

}  // namespace sortdemo
