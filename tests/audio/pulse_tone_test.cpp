// The tone generator on a real sound server: a private PulseAudio, or
// PipeWire with its PulseAudio service, whose sink writes what it plays to
// a FIFO.  The sorts' tones are measured as
// the sink played them, against the moments the program asked for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/tone.h"
#include "demo/demo_state.h"
#include "demo/sorts.h"
#include "tests/support/pulse_server.h"
#include "tests/support/server_test.h"
#include "tests/audio/sounding_console.h"
#include "tests/support/tone_analysis.h"

namespace sortdemo::audio {
namespace {

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Ten scrambled lengths from the whole range, then bars of the longest
// length, which equal lengths never pass: some 25 exchanges, from 410 Hz to
// 7890 Hz.
std::vector<int> FixedLengths() {
    std::vector<int> lengths = {70, 3, 41, 12, 69, 1, 25, 58, 7, 33};
    lengths.resize(BarCount, MaxBarLen);
    return lengths;
}

// The pitch of every exchange of a bubble sort of these lengths, worked out
// here on its own: 8000 - 110 x the length of the bar that moves up.
std::vector<int> ExchangePitches(std::vector<int> lengths) {
    std::vector<int> pitches;
    for (bool sorted = false; !sorted;) {
        sorted = true;
        for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
            if (lengths[i + 1] < lengths[i]) {
                std::swap(lengths[i], lengths[i + 1]);
                pitches.push_back(8000 - 110 * lengths[i]);
                sorted = false;
            }
        }
    }
    return pitches;
}

// The tones found and those asked for, one a line, for a failure's message.
std::string Describe(const SinkRecording& r, const std::vector<Span>& found, const SoundingConsole& con) {
    std::string text;
    char line[160];
    for (std::size_t i = 0; i < std::max(found.size(), con.OnTimes().size()); ++i) {
        text += std::to_string(i + 1) + ":";
        if (i < found.size()) {
            std::snprintf(line, sizeof line, " played at %9.2f ms, %6.2f ms, %7.1f Hz;",
                          MsBetween(con.OnTimes().front(), r.TimeOf(static_cast<double>(found[i].first))),
                          r.Ms(static_cast<double>(found[i].Length())), Frequency(r.samples, found[i], r.rate));
            text += line;
        }
        if (i < con.OnTimes().size()) {
            std::snprintf(line, sizeof line, " asked at %9.2f ms for %6.2f ms, %5d Hz",
                          MsBetween(con.OnTimes().front(), con.OnTimes()[i]), i < con.OnMs().size() ? con.OnMs()[i] : 0.0,
                          con.Tones()[i].hz);
            text += line;
        }
        text += "\n";
    }
    return text;
}

// The tone generator, like the program, finds the server through the
// environment.
class PulseTones : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (server_) server_->UseForThisProcess();
    }
};

// Three sorts in a row on a device opened once, the first at once, as
// after turning sound on with the choices typed ahead: every exchange's
// tone in order, at its pitch, as long as it was on, ramped, and never
// more than 30 ms behind the exchange (and a late wake-up on a busy machine).
TEST_P(PulseTones, EverySortsTonesPlayInOrderAtTheirPitchAndLengthAndInStep) {
    ToneGenerator tone;
    ASSERT_TRUE(tone.Open()) << server_->Log();
    const std::vector<int> lengths = FixedLengths();
    const std::vector<int> pitches = ExchangePitches(lengths);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("sort " + std::to_string(run));
        std::unique_ptr<SoundingConsole> sounded;
        SinkRecording r;
        // A sort the sink did not play steadily is sorted again.
        for (int attempt = 1; attempt <= SinkAttempts && !r.Steady(); ++attempt) {
            if (attempt > 1) ReportUnsteady(GetParam(), r, "the sort runs again");
            sounded = std::make_unique<SoundingConsole>(tone);
            sounded->Type("\n");  // the completion prompt
            Demo demo{DemoState{}, *sounded};
            demo.State.SoundOn = true;
            for (int i = 1; i <= BarCount; ++i) {
                demo.State.Bars[i].Len = static_cast<std::int16_t>(lengths[static_cast<std::size_t>(i - 1)]);
                demo.State.Bars[i].Color = static_cast<std::int16_t>(i % BarColorCount + 1);
            }
            const Clock::time_point from = Clock::now();
            BubbleSort(demo);
            const Clock::time_point to = Clock::now() + std::chrono::milliseconds(100);
            r = server_->Sink().Between(from, to);
        }
        const SoundingConsole& con = *sounded;

        std::vector<int> asked;
        for (const MemoryConsole::Tone& t : con.Tones()) asked.push_back(t.hz);
        ASSERT_EQ(asked, pitches);
        ASSERT_FALSE(r.samples.empty()) << "the sink's stream stopped";
        ASSERT_TRUE(r.Steady()) << "the sink dropped samples every time: the measurement cannot be trusted";
        const std::vector<Span> found = FindTones(r.samples);
        ASSERT_EQ(found.size(), pitches.size()) << "tones lost, or broken by a dropout:\n"
                                                << Describe(r, found, con) << server_->Log();

        std::vector<double> late;
        double worst_length = 0.0, worst_pitch = 0.0;
        std::vector<std::string> problems;
        const auto problem = [&](std::size_t i, const std::string& what) {
            problems.push_back("exchange " + std::to_string(i + 1) + " at " + std::to_string(pitches[i]) +
                               " Hz: " + what);
        };
        for (std::size_t i = 0; i < found.size(); ++i) {
            const double hz = Frequency(r.samples, found[i], r.rate);
            const double ms = r.Ms(static_cast<double>(found[i].Length()));
            late.push_back(MsBetween(con.OnTimes()[i], r.TimeOf(static_cast<double>(found[i].first))));
            if (std::abs(hz - pitches[i]) > pitches[i] * 0.005) problem(i, "played at " + std::to_string(hz) + " Hz");
            // As long as it was on: within 3 ms shorter (the ramps and the
            // edges found), and within a late wake-up longer (an audio thread
            // that catches up has made some of it ahead of the clock).
            if (ms < con.OnMs()[i] - 3.0 || ms > con.OnMs()[i] + LateWakeMs)
                problem(i, std::to_string(ms) + " ms long, on for " + std::to_string(con.OnMs()[i]) + " ms");
            const std::string click = ClickAtEdges(r.samples, found[i], r.rate);
            if (!click.empty()) problem(i, click);
            if (late.back() < 0.0) problem(i, "played before it was asked for: the sink's times are wrong");
            // The 30 ms a tone may take to sound, and a late wake-up.
            if (late.back() > 30.0 + LateWakeMs)
                problem(i, "played " + std::to_string(late.back()) + " ms after it was asked for");
            worst_length = std::max(worst_length, std::abs(ms - con.OnMs()[i]));
            worst_pitch = std::max(worst_pitch, std::abs(hz - pitches[i]) / pitches[i]);
        }
        std::string first_problems;
        for (std::size_t k = 0; k < std::min<std::size_t>(problems.size(), 8); ++k) first_problems += problems[k] + "\n";
        EXPECT_TRUE(problems.empty()) << problems.size() << " problems, the first:\n" << first_problems;
        std::sort(late.begin(), late.end());
        std::printf("%s, sort %d: %zu tones; lateness %.2f to %.2f ms, median %.2f; lengths within %.2f ms of the time on, "
                    "pitches within %.3f%%; sink rate %.1f Hz, timing spread %.3f ms\n",
                    Name(GetParam()), run, found.size(), late.front(), late.back(), late[late.size() / 2], worst_length,
                    worst_pitch * 100.0, r.rate, r.spread_ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the user reads the time, presses Enter
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseTones, testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const testing::TestParamInfo<ServerKind>& kind) { return std::string(Name(kind.param)); });

}  // namespace
}  // namespace sortdemo::audio
