// The measuring tools checked on known signals before they measure the
// program: the tone analysis on synthesised samples, and the private
// server's sink reader on a synthesised WAV file played through paplay and
// on bursts written to pacat at known times.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pulse_server.h"
#include "tests/support/server_test.h"
#include "tests/support/tone_analysis.h"

extern char** environ;

namespace sortdemo::audio {
namespace {

constexpr double Rate = SinkRate;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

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

// Runs a client program of the private server with its environment, and
// returns its exit status.
class Client {
public:
    Client(const PulseServer& server, std::vector<std::string> args, bool with_stdin = false) {
        std::vector<std::string> env = server.ClientEnvironment();
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int in[2] = {-1, -1};
        if (with_stdin && pipe(in) == 0) {
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
            posix_spawn_file_actions_addclose(&actions, in[1]);
            posix_spawn_file_actions_addclose(&actions, in[0]);
        }
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (in[0] >= 0) close(in[0]);
        stdin_ = in[1];
    }
    // One still running is ended.
    ~Client() {
        CloseInput();
        if (pid_ > 0) kill(pid_, SIGTERM);
        if (pid_ > 0) Wait();
    }
    bool Started() const { return pid_ > 0; }
    bool Write(const std::vector<std::int16_t>& samples) {
        const auto* bytes = reinterpret_cast<const char*>(samples.data());
        std::size_t left = samples.size() * sizeof(std::int16_t);
        while (left > 0) {
            const ssize_t n = write(stdin_, bytes, left);
            if (n <= 0) return false;
            bytes += n;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    }
    void CloseInput() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
    }
    int Wait() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
};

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

// Bursts fed to pacat at known times, in a stream kept going with silence
// in between as a program's would be: the sink plays each after it was
// written (never before: the times are not early), soon after (not late),
// and over the run as far apart as they were written (the rate is right).
TEST_P(SinkReader, PlaysBurstsAfterTheyAreWrittenAndAsFarApart) {
    // 5 ms a piece, each written 30 ms before its time comes, so that a
    // busy machine does not let pacat run dry: bursts of 60 ms at 250 to
    // 324 ms from one another.
    constexpr int PieceMs = 5;
    const std::size_t piece = static_cast<std::size_t>(Rate) * PieceMs / 1000;
    std::vector<std::int16_t> burst;
    AppendSquareTone(burst, 1000, 60, Rate);
    std::vector<int> burst_at;  // in pieces
    for (int at = 60, i = 0; i < 12; ++i, at += (250 + 37 * (i % 3)) / PieceMs) burst_at.push_back(at);
    std::vector<Clock::time_point> written;
    // A stream of silence as well, for the whole test and with the same
    // latency: between runs the sink keeps writing, and PipeWire's cycle
    // keeps its length when the bursts' stream comes and goes.
    const std::vector<std::string> stream = {"pacat", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
                                             "--latency-msec=50"};
    std::vector<std::string> silent_stream = stream;
    silent_stream.push_back("/dev/zero");
    Client silence(*server_, silent_stream);
    ASSERT_TRUE(silence.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SinkRecording r;
    std::vector<Span> found;
    std::vector<double> late;  // ms from each burst's writing to its playing
    // The server on a busy machine may break a burst, though pacat had it
    // in time, or move how far behind it plays, by some 20 ms on PipeWire:
    // a run where it did, or where the sink did not keep its pace, is run
    // again.
    const auto server_kept_up = [&] {
        if (!r.Steady() || found.size() != written.size()) return false;
        return *std::max_element(late.begin(), late.end()) - *std::min_element(late.begin(), late.end()) <= 15.0;
    };
    for (int attempt = 1; attempt <= SinkAttempts && (attempt == 1 || !server_kept_up()); ++attempt) {
        if (attempt > 1 && !r.Steady()) ReportUnsteady(GetParam(), r, "the bursts play again");
        if (attempt > 1 && r.Steady() && found.size() != written.size())
            std::printf("%s: the server broke a burst (%zu tones for %zu); the bursts play again\n", Name(GetParam()),
                        found.size(), written.size());
        else if (attempt > 1 && r.Steady())
            std::printf("%s: the server moved its queue (bursts played %.2f to %.2f ms late); the bursts play again\n",
                        Name(GetParam()), *std::min_element(late.begin(), late.end()),
                        *std::max_element(late.begin(), late.end()));
        Client pacat(*server_, stream, true);
        ASSERT_TRUE(pacat.Started());
        written.clear();
        const Clock::time_point from = Clock::now();
        const Clock::time_point start = from + std::chrono::milliseconds(100);
        std::size_t next = 0;
        for (int k = 0; k <= burst_at.back() + 80; ++k) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(PieceMs * k - 30));
            std::vector<std::int16_t> samples(piece, 0);
            if (next < burst_at.size() && k >= burst_at[next]) {
                const std::size_t offset = static_cast<std::size_t>(k - burst_at[next]) * piece;
                if (offset == 0) written.push_back(Clock::now());
                for (std::size_t n = 0; n < piece && offset + n < burst.size(); ++n) samples[n] = burst[offset + n];
                if (offset + piece >= burst.size()) ++next;
            }
            ASSERT_TRUE(pacat.Write(samples));
        }
        r = server_->Sink().Between(from, Clock::now());
        pacat.CloseInput();
        EXPECT_EQ(pacat.Wait(), 0);
        found = FindTones(r.samples);
        late.clear();
        for (std::size_t i = 0; i < std::min(found.size(), written.size()); ++i)
            late.push_back(MsBetween(written[i], r.TimeOf(static_cast<double>(found[i].first))));
    }
    ASSERT_TRUE(r.Steady()) << "the stream's timing steps every time (" << r.spread_ms << " ms): the sink dropped samples";
    ASSERT_EQ(found.size(), written.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE("burst " + std::to_string(i + 1));
        EXPECT_GE(late[i], 0.0);
        EXPECT_LT(late[i], 120.0);
        // Whole, to the sample: the sink plays what it was given.
        EXPECT_EQ(found[i].Length(), burst.size());
    }
    // pacat plays each burst a few ms later or sooner than the last; over
    // the whole run, the sink's clock keeps to the steady clock.
    const double played_span = r.Ms(static_cast<double>(found.back().first - found.front().first));
    EXPECT_NEAR(played_span, MsBetween(written.front(), written.back()), 15.0);
    EXPECT_NEAR(r.rate, Rate, Rate * 0.001);
    std::sort(late.begin(), late.end());
    std::printf("%s, pacat bursts: played %.2f to %.2f ms after they were written (median %.2f); sink rate %.2f Hz, "
                "timing spread %.3f ms\n",
                Name(GetParam()), late.front(), late.back(), late[late.size() / 2], r.rate, r.spread_ms);
}

INSTANTIATE_TEST_SUITE_P(Servers, SinkReader, testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const testing::TestParamInfo<ServerKind>& kind) { return std::string(Name(kind.param)); });

}  // namespace
}  // namespace sortdemo::audio
