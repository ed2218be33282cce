#include "console/random_source.h"

#include <unistd.h>

#include <chrono>
#include <random>

namespace sortdemo {

void RandomSource::Seed(std::uint64_t state, std::uint64_t stream) {
    state_ = 0;
    increment_ = (stream << 1u) | 1u;
    Next();
    state_ += state;
    Next();
}

void RandomSource::SeedFromHost() {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const std::uint64_t device = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
    // The process id tells apart two runs started in the same tick on a
    // host whose random device is weak.
    Seed(ticks ^ device ^ (static_cast<std::uint64_t>(getpid()) << 40));
}

std::uint32_t RandomSource::Next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

int RandomSource::Below(int n) {
    const auto bound = static_cast<std::uint32_t>(n);
    // 2^32 mod bound: the draws below it are the part of the range that
    // bound does not divide evenly.
    const std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const std::uint32_t r = Next();
        if (r >= threshold) return static_cast<int>(r % bound);
    }
}

}  // namespace sortdemo
