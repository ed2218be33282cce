#include "console/host.h"

#include <unistd.h>

#include <chrono>
#include <ctime>

namespace sortdemo {

ConsoleTime UtcTimeOfDay() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // POSIX time has no leap seconds: every day is 86400 of them.
    return std::chrono::seconds(now.tv_sec % 86400) + std::chrono::nanoseconds(now.tv_nsec);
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
