// The measuring tools checked on known signals before they measure the
// program: the tone analysis on synthesised samples, and the private
// server's sink reader on a synthesised WAV file played through paplay.
// How well the reader's times fit the sink's, on bursts written to pacat at
// known times, is a figure of make bench (bench/sink_fit.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pulse_client.h"
#include "tests/support/pulse_server.h"
#include "tests/support/server_test.h"
#include "tests/support/tone_analysis.h"

namespace sortdemo::audio {
namespace {

constexpr double Rate = SinkRate;

// A known tone, and what the analysis must find of it.
struct Known {
    double hz;
    double ms;
    double gap_after_ms;  // silence that follows it
};

std::vector<std::int16_t> Synthesise(const std::vector<Known>& tones, double lead_ms = 20.0) {
    std::vector<std::int16_t> s;
    AppendSilence(s, lead_ms, Rate);
    for (const Known& k : tones) {
        AppendSquareTone(s, k.hz, k.ms, Rate);
        AppendSilence(s, k.gap_after_ms, Rate);
    }
    return s;
}

// Checks that the tones found are the known ones: pitch within 0.05%,
// length to the sample, gaps to the sample, edges ramped.
void ExpectTones(const std::vector<std::int16_t>& s, const std::vector<Span>& found, const std::vector<Known>& known) {
    ASSERT_EQ(found.size(), known.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE("tone " + std::to_string(i + 1) + " of " + std::to_string(known[i].hz) + " Hz");
        EXPECT_NEAR(Frequency(s, found[i], Rate), known[i].hz, known[i].hz * 0.0005);
        EXPECT_EQ(found[i].Length(), static_cast<std::size_t>(std::lround(known[i].ms * Rate / 1000.0)));
        EXPECT_EQ(ClickAtEdges(s, found[i], Rate), "");
        EXPECT_EQ(SteadyLevel(s, found[i]), 8192);
        if (i + 1 < found.size()) {
            EXPECT_EQ(found[i + 1].first - found[i].last - 1,
                      static_cast<std::size_t>(std::lround(known[i].gap_after_ms * Rate / 1000.0)));
        }
    }
}

// The sort's pitches at both ends of the range, tones back to back and
// apart, and a tone just long enough to measure.
const std::vector<Known> KnownSequence = {
    {7890, 60, 0}, {7670, 60, 0}, {300, 60, 0.5}, {7780, 60, 25}, {4480, 60, 0}, {1000, 12, 3}, {5000, 61.5, 40},
};

TEST(ToneAnalysis, FindsEveryToneOfAKnownSequenceExactly) {
    const std::vector<std::int16_t> s = Synthesise(KnownSequence);
    ExpectTones(s, FindTones(s), KnownSequence);
}

// A dropout inside a tone, however short, must show: the tone is found in
// two pieces (or with a step at an edge), never as one tone of full length.
TEST(ToneAnalysis, ADropoutInsideAToneSplitsIt) {
    for (double hole_ms : {0.1, 1.333, 5.0}) {
        SCOPED_TRACE(std::to_string(hole_ms) + " ms of silence");
        std::vector<std::int16_t> s;
        AppendSilence(s, 10, Rate);
        AppendSquareTone(s, 2000, 60, Rate);
        const std::size_t at = s.size() - static_cast<std::size_t>(30 * Rate / 1000);
        std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(hole_ms * Rate / 1000), 0);
        AppendSilence(s, 10, Rate);
        const std::vector<Span> found = FindTones(s);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_NE(ClickAtEdges(s, found[0], Rate), "");
        EXPECT_NE(ClickAtEdges(s, found[1], Rate), "");
    }
}

TEST(ToneAnalysis, AToneWithoutRampsIsAClick) {
    std::vector<std::int16_t> s;
    AppendSilence(s, 10, Rate);
    AppendSquareTone(s, 1000, 60, Rate, 0.0);
    AppendSilence(s, 10, Rate);
    const std::vector<Span> found = FindTones(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(ClickAtEdges(s, found[0], Rate), "");
}

using SinkReader = ServerTest;

// The file played through paplay comes out of the sink sample for sample:
// nothing lost, repeated or changed between the client and the reader.
TEST_P(SinkReader, GivesBackAKnownFileSampleForSample) {
    const std::vector<std::int16_t> wav = Synthesise(KnownSequence);
    const std::string path = testing::TempDir() + "known_" + std::to_string(getpid()) + ".wav";
    ASSERT_TRUE(WriteWav(path, wav, static_cast<int>(Rate)));
    // PipeWire's pipe sink writes only while a stream plays: a stream of
    // silence keeps it going on either side of the file, as the program's
    // open device does.
    Client silence(*server_, {"pacat", "--raw", "--format=s16le", "--rate=48000", "--channels=1", "/dev/zero"});
    ASSERT_TRUE(silence.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A play the sink did not keep pace with is played again.
    SinkRecording r;
    for (int attempt = 1; attempt <= SinkAttempts && !r.Steady(); ++attempt) {
        if (attempt > 1) ReportUnsteady(GetParam(), r, "the file plays again");
        const Clock::time_point from = Clock::now();
        Client paplay(*server_, {"paplay", path});
        ASSERT_TRUE(paplay.Started());
        EXPECT_EQ(paplay.Wait(), 0);
        r = server_->Sink().Between(from, Clock::now() + std::chrono::milliseconds(100));
    }
    std::remove(path.c_str());
    ASSERT_FALSE(r.samples.empty());
    EXPECT_TRUE(r.Steady()) << "the stream's timing steps every time (" << r.spread_ms << " ms): the sink dropped samples";

    const auto first = std::find_if(r.samples.begin(), r.samples.end(), [](std::int16_t v) { return v != 0; });
    const auto wav_first = std::find_if(wav.begin(), wav.end(), [](std::int16_t v) { return v != 0; });
    ASSERT_NE(first, r.samples.end()) << "nothing was played";
    const auto count = static_cast<std::ptrdiff_t>(wav.end() - wav_first);
    ASSERT_GE(r.samples.end() - first, count);
    EXPECT_TRUE(std::equal(wav_first, wav.end(), first));
    EXPECT_TRUE(std::all_of(first + count, r.samples.end(), [](std::int16_t v) { return v == 0; }));
    ExpectTones(r.samples, FindTones(r.samples), KnownSequence);
    std::printf("%s: sink rate %.2f Hz, timing spread %.3f ms, longest wait between reads %.2f ms\n",
                Name(GetParam()), r.rate, r.spread_ms, r.longest_read_gap_ms);
}

INSTANTIATE_TEST_SUITE_P(Servers, SinkReader, testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const testing::TestParamInfo<ServerKind>& kind) { return std::string(Name(kind.param)); });

}  // namespace
}  // namespace sortdemo::audio
