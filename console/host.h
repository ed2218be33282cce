// The host's clock and random source, for the consoles that run on a real
// host.
#pragma once

#include <cstdint>
#include <ctime>
#include <random>
#include <span>

#include "console/console.h"

namespace sortdemo {

// The time of day in universal time, from the system clock.  Only
// differences of stamps are ever used, and local time jumps when the clocks
// change.
TimeStamp ReadUtcClock();
// The stamp for a moment given as seconds since the epoch and nanoseconds.
TimeStamp UtcStamp(std::time_t seconds, long nanoseconds);

// Uniformly distributed numbers from a seeded generator.
class RandomSource {
public:
    explicit RandomSource(std::uint32_t seed = 1) : engine_(seed) {}
    void Seed(std::span<const std::uint32_t> words);
    // Seeds from the clock, the process and the system's random device, so
    // that every run draws differently.
    void SeedFromHost();
    // Uniform over 0 to n - 1.
    int Below(int n);

private:
    std::mt19937 engine_;
};

}  // namespace sortdemo
