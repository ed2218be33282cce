// The host's clock and random source, for the consoles that run on a real
// host.
#pragma once

#include <cstdint>
#include <random>
#include <span>

#include "console/console.h"
#include "console/pacing.h"

namespace sortdemo {

// The time since midnight in universal time, from the system clock: where a
// run clock starts.  Only differences of stamps are ever used, and local
// time jumps when the clocks change.
ConsoleTime UtcTimeOfDay();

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
