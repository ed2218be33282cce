// The random source of the consoles that run on a real host: a generator
// and a mapping onto ranges of the project's own, so that the same seed
// draws the same numbers on every build, the web page's included (the
// standard library's distributions differ between implementations).
#pragma once

#include <cstdint>

namespace sortdemo {

// A permuted congruential generator (PCG32, XSH RR: 64 bits of state, 32
// bits out), with unbiased draws below a bound.
class RandomSource {
public:
    // The program's own stream of the generator; Seed(s) is the generator's
    // reference seeding with s as the start state and this stream.
    static constexpr std::uint64_t Stream = 0x5eed5eedULL;

    explicit RandomSource(std::uint64_t seed = 1) { Seed(seed); }
    // As the generator's reference seeds it: a start state and a stream.
    RandomSource(std::uint64_t state, std::uint64_t stream) { Seed(state, stream); }

    void Seed(std::uint64_t seed) { Seed(seed, Stream); }
    void Seed(std::uint64_t state, std::uint64_t stream);
    // Seeds from the clock, the process and the system's random device, so
    // that every run draws differently.
    void SeedFromHost();

    // The next 32 bits.
    std::uint32_t Next();
    // Uniform over 0 to n - 1, for n from 1 to 2^31 - 1: the draws that
    // would make low numbers likelier are drawn again.
    int Below(int n);

private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 1;
};

}  // namespace sortdemo
