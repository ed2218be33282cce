// The tone schedule on a synthetic clock: buffers produced at the moments a
// device at the rate would ask for them, tones started and stopped at given
// moments, and the samples read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/tone_schedule.h"

namespace sortdemo {
namespace {

constexpr int Rate = 48000;
constexpr std::uint64_t Frames = 256;
constexpr std::int64_t Ms = 1'000'000;

// The stream, buffer by buffer on the clock.
class Stream {
public:
    Stream() { schedule.Reset(Rate); }

    // Produces the buffers due up to `until_ns`, each at the moment its
    // last sample is due.
    void RunUntil(std::int64_t until_ns) {
        for (;;) {
            const std::int64_t due = start_ns + static_cast<std::int64_t>((samples.size() + Frames) * 1'000'000'000 / Rate);
            if (due > until_ns) return;
            Produce(due);
        }
    }
    // One buffer produced at `at_ns`, whenever that is.
    void Produce(std::int64_t at_ns) {
        std::vector<std::int16_t> buffer(Frames);
        schedule.Fill(buffer.data(), Frames, at_ns);
        samples.insert(samples.end(), buffer.begin(), buffer.end());
    }

    // The runs of sound: first sample and length.
    struct Run {
        std::size_t first;
        std::size_t length;
    };
    std::vector<Run> Runs() const {
        std::vector<Run> runs;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] == 0) continue;
            if (!runs.empty() && runs.back().first + runs.back().length == i)
                ++runs.back().length;
            else
                runs.push_back({i, 1});
        }
        return runs;
    }
    // Changes of sign from low to high within a run: its periods.
    int Periods(const Run& run) const {
        int periods = 0;
        for (std::size_t i = run.first + 1; i < run.first + run.length; ++i)
            if (samples[i - 1] < 0 && samples[i] > 0) ++periods;
        return periods;
    }

    ToneSchedule schedule;
    std::int64_t start_ns = 1'000 * Ms;
    std::vector<std::int16_t> samples;
};

constexpr std::size_t SamplesIn(std::int64_t ns) { return static_cast<std::size_t>(ns * Rate / 1'000'000'000); }

TEST(ToneSchedule, AToneIsExactlyAsLongAsItWasOnAtItsPitch) {
    Stream s;
    const std::int64_t on = s.start_ns + 13 * Ms + 300'000;  // between buffers
    s.RunUntil(on);
    s.schedule.Start(1000, on);
    s.RunUntil(on + 60 * Ms);
    s.schedule.Stop(on + 60 * Ms);
    s.RunUntil(on + 100 * Ms);
    ASSERT_EQ(s.Runs().size(), 1u);
    const Stream::Run run = s.Runs()[0];
    EXPECT_NEAR(static_cast<double>(run.length), static_cast<double>(SamplesIn(60 * Ms)), 2.0);
    // It sounds a fixed time after Start: one ramp, whatever the buffers.
    const std::size_t ramp = SamplesIn(ToneSchedule::RampMs * Ms);
    EXPECT_NEAR(static_cast<double>(run.first), static_cast<double>(SamplesIn(on - s.start_ns) + ramp), 2.0);
    EXPECT_NEAR(s.Periods(run), 60, 1);
    // Ramps at both ends, full level between.
    EXPECT_LT(std::abs(s.samples[run.first]), 1000);
    EXPECT_LT(std::abs(s.samples[run.first + run.length - 1]), 1000);
    EXPECT_EQ(std::abs(s.samples[run.first + run.length / 2]), static_cast<int>(ToneSchedule::Amplitude));
    EXPECT_TRUE(s.schedule.Quiet());
}

TEST(ToneSchedule, TonesStartedFasterThanPlayedFollowInOrderWithTheirLengths) {
    Stream s;
    // Three tones of 4 ms, 6 ms and 2 ms, started and stopped between two
    // buffers, as a device that takes them in bursts would see them.
    const std::int64_t t = s.start_ns + Ms / 10;
    s.RunUntil(t);
    s.schedule.Start(2000, t);
    s.schedule.Start(3000, t + 4 * Ms);
    s.schedule.Start(4000, t + 10 * Ms);
    s.schedule.Stop(t + 12 * Ms);
    EXPECT_FALSE(s.schedule.Quiet());
    s.RunUntil(t + 40 * Ms);
    EXPECT_TRUE(s.schedule.Quiet());
    // Back to back: one run of sound, as long as the three.
    ASSERT_EQ(s.Runs().size(), 1u);
    EXPECT_NEAR(static_cast<double>(s.Runs()[0].length), static_cast<double>(SamplesIn(12 * Ms)), 3.0);
}

TEST(ToneSchedule, AStallEndsTheToneAsOfItsStart) {
    Stream s;
    s.RunUntil(s.start_ns + Ms);
    s.schedule.Start(1500, s.start_ns + Ms);
    s.RunUntil(s.start_ns + 20 * Ms);
    const std::int64_t stalled_at = s.start_ns + static_cast<std::int64_t>(s.samples.size() * 1'000'000'000 / Rate);
    // The process stopped from outside for half a second, then a buffer.
    s.Produce(stalled_at + 500 * Ms);
    s.schedule.Stop(stalled_at + 501 * Ms);
    s.Produce(stalled_at + 506 * Ms);
    s.Produce(stalled_at + 511 * Ms);
    ASSERT_EQ(s.Runs().size(), 1u);
    EXPECT_LT(s.Runs()[0].length, SamplesIn(25 * Ms)) << "the stall counted in the tone";
    EXPECT_TRUE(s.schedule.Quiet());
}

TEST(ToneSchedule, ToneDoesNotStartBeforeAnyBufferAndBeyondEightWaitingTonesDrop) {
    Stream s;
    EXPECT_TRUE(s.schedule.Quiet());
    // Twelve tones of 5 ms, each higher than the one before, all started
    // before the device asks for a buffer; the last one stopped at 60 ms.
    for (int i = 0; i < 12; ++i) s.schedule.Start(1000 + 500 * i, s.start_ns + i * 5 * Ms);
    s.schedule.Stop(s.start_ns + 60 * Ms);
    s.RunUntil(s.start_ns + 300 * Ms);
    EXPECT_TRUE(s.schedule.Quiet());
    ASSERT_EQ(s.Runs().size(), 1u);
    // The first eight play back to back, 40 ms in all; the four after them
    // are dropped (kept, they would make it 60 ms).
    const Stream::Run run = s.Runs()[0];
    EXPECT_NEAR(static_cast<double>(run.length), static_cast<double>(SamplesIn(40 * Ms)), 3.0);
    // At the pitches of the first eight (1000 to 4500 Hz, 5 ms each: 110
    // periods), not of the last eight (190).
    EXPECT_NEAR(s.Periods(run), 110, 2);
}

}  // namespace
}  // namespace sortdemo
