// The tones of a square-wave generator in the time of its audio stream:
// where each one begins and ends among the samples, with its ramps, whatever
// the audio device does with the buffers.  No device here: the audio
// callback hands in each buffer with the moment it runs, Start and Stop the
// moments they are called, all on the steady clock in nanoseconds.  The
// caller keeps the calls from overlapping (the tone generator's lock).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace sortdemo {

class ToneSchedule {
public:
    // Tones that follow one another faster than the device plays them wait;
    // one that would make more is dropped.
    static constexpr std::size_t MaxTones = 8;
    // A gap between buffers this long means the audio thread did not run
    // (the process was stopped from outside, or the device hung).
    static constexpr std::int64_t StallNs = 100'000'000;
    static constexpr int RampMs = 2;
    // A quarter of full scale.
    static constexpr double Amplitude = 8192.0;

    // Forgets every tone; samples count from 0 at `rate` a second.
    void Reset(int rate);
    int Rate() const { return rate_; }

    // A tone of hz hertz from `now_ns` on; ends the one before it.
    void Start(int hz, std::int64_t now_ns);
    // Ends the tone that is on as of `now_ns`: it lasts exactly as long as it
    // was on, ramp included.
    void Stop(std::int64_t now_ns);
    // Fills the next `frames` samples, a buffer the callback is producing at
    // `now_ns`.
    void Fill(std::int16_t* out, std::uint64_t frames, std::int64_t now_ns);
    // Whether every tone has been stopped and its end produced.
    bool Quiet() const;

    // These may be read while the callback runs.
    // When the first sample of the latest tone was produced; 0 before.
    std::int64_t FirstSampleNs() const { return first_sample_ns_.load(std::memory_order_relaxed); }
    // When the two latest buffers were produced; 0 before.
    std::int64_t LatestBufferNs() const { return buffer_ns_.load(std::memory_order_acquire); }
    std::int64_t PreviousBufferNs() const { return previous_buffer_ns_.load(std::memory_order_acquire); }

private:
    // A tone's length while it is still on.
    static constexpr std::uint64_t Unbounded = std::numeric_limits<std::uint64_t>::max();
    // The stream position of a tone no buffer has placed yet.
    static constexpr std::uint64_t Unplaced = std::numeric_limits<std::uint64_t>::max();

    // One tone, from Start to the end of its ramp-down.
    struct Tone {
        std::uint32_t step = 0;            // phase increment per sample; 2^32 is one period
        std::uint32_t phase = 0;
        std::int64_t start_ns = 0;         // when Start was called
        std::uint64_t length = Unbounded;  // in samples, set by Stop
        std::uint64_t begin = Unplaced;    // stream position of the first sample
    };

    void EndOpenTone(std::int64_t now_ns);
    void PopTone();

    int rate_ = 48000;
    std::uint64_t ramp_ = 1;  // samples in each ramp
    std::array<Tone, MaxTones> tones_{};  // the sounding tone first
    std::size_t count_ = 0;
    std::uint64_t position_ = 0;  // samples produced
    std::atomic<std::int64_t> first_sample_ns_{0};
    std::atomic<std::int64_t> buffer_ns_{0};
    std::atomic<std::int64_t> previous_buffer_ns_{0};
};

}  // namespace sortdemo
