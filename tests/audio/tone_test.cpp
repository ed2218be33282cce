// The tone generator on a real SDL audio device: SDL's disk driver, which
// writes every sample the callback produces to a file that the tests then
// measure.  Each test picks its driver before its generator opens the
// device: SDL reads the choice when the audio subsystem starts, and Close
// stops the subsystem.
#include "console/tone.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/memory_console.h"
#include "demo/demo_state.h"
#include "demo/sorts.h"
#include "tests/audio/sounding_console.h"
#include "tests/support/sound_device.h"
#include "tests/support/tone_analysis.h"

namespace sortdemo {
namespace {

using Clock = std::chrono::steady_clock;
using audio::FindTones;
using audio::Level;
using audio::Span;
using audio::Threads;
using audio::ThreadsBeforeOpening;
using audio::ThreadsOnceJoinedAreGone;
using audio::DiskRecording;

// The disk driver takes the rate asked for.
constexpr double Rate = 48000.0;

double Ms(std::size_t samples) { return static_cast<double>(samples) * 1000.0 / Rate; }
double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void ExpectNoClick(const std::vector<std::int16_t>& s, const Span& tone) {
    EXPECT_EQ(audio::ClickAtEdges(s, tone, Rate), "");
}

double Frequency(const std::vector<std::int16_t>& s, const Span& tone) { return audio::Frequency(s, tone, Rate); }

// The signals a program hands the generator to keep off its threads.
const std::vector<int>& ProgramSignals() {
    static const std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH, SIGCONT, SIGQUIT};
    return signals;
}

sigset_t ProgramSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ProgramSignals()) sigaddset(&set, sig);
    return set;
}

// A caller's wait, as an opening or closing calls it: it sleeps as long as
// it is allowed to, and notes the longest it was allowed.
struct WaitLog {
    int calls = 0;
    std::chrono::milliseconds longest{0};
    ToneGenerator::Wait Wait() {
        return [this](std::chrono::milliseconds most) {
            ++calls;
            longest = std::max(longest, most);
            std::this_thread::sleep_for(most);
        };
    }
};

// Runs `call`, an opening or closing given a bound of 200 ms and a wait,
// and checks that it waited out that bound, calling the wait meanwhile.
template <typename Call>
void ExpectItWaitsOutItsBound(Call call) {
    constexpr std::chrono::milliseconds Bound{200};
    WaitLog log;
    const auto from = Clock::now();
    call(Bound, log.Wait());
    const double ms = MsBetween(from, Clock::now());
    EXPECT_GE(ms, 200.0);
    EXPECT_LT(ms, 500.0);
    EXPECT_GT(log.calls, 1);
    EXPECT_LE(log.longest, Bound);
}

// One 1000 Hz tone of 60 ms, with time for the device to play it.
void SoundOneTone(ToneGenerator& tone) {
    tone.Start(1000);
    SleepMs(60);
    tone.Stop();
    SleepMs(100);
}

void ExpectOneToneAt1000Hz(const DiskRecording& recording) {
    const std::vector<std::int16_t> s = recording.Samples();
    const std::vector<Span> tones = FindTones(s);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(Frequency(s, tones[0]), 1000.0, 5.0);
    ExpectNoClick(s, tones[0]);
}

// Opens the device into a recording of its own, sounds a tone and closes
// it: the tone is in the recording.
void ExpectItOpensAndPlays(ToneGenerator& tone, const std::string& name) {
    DiskRecording recording(name);
    ASSERT_TRUE(tone.Open());
    SoundOneTone(tone);
    tone.Close();
    ExpectOneToneAt1000Hz(recording);
}

TEST(Tone, EachToneHasItsPitchAndLastsAsLongAsItWasOn) {
    DiskRecording recording("pitches");
    const int pitches[] = {300, 1000, 7890};
    std::vector<double> on_ms;
    {
        ToneGenerator tone;
        ASSERT_TRUE(tone.Open());
        tone.Stop();  // with no tone on, nothing to stop
        for (int hz : pitches) {
            SleepMs(30);
            const auto on = Clock::now();
            tone.Start(hz);
            SleepMs(60);
            tone.Stop();
            on_ms.push_back(MsBetween(on, Clock::now()));
        }
        SleepMs(100);  // Close cuts off whatever the device has not yet played
        tone.Close();
    }

    const std::vector<std::int16_t> s = recording.Samples();
    const std::vector<Span> tones = FindTones(s);
    ASSERT_EQ(tones.size(), std::size(pitches));
    for (std::size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(std::to_string(pitches[i]) + " Hz");
        const double hz = Frequency(s, tones[i]);
        const double ms = Ms(tones[i].Length());
        std::printf("%5d Hz: measured %8.2f Hz, %6.2f ms long, on for %6.2f ms, level %d\n", pitches[i], hz, ms,
                    on_ms[i], Level(s[(tones[i].loud_first + tones[i].loud_last) / 2]));
        EXPECT_NEAR(hz, pitches[i], pitches[i] * 0.005);
        EXPECT_NEAR(ms, on_ms[i], 6.0);
        ExpectNoClick(s, tones[i]);
        // A moderate level, far from clipping.
        EXPECT_GT(Level(s[(tones[i].loud_first + tones[i].loud_last) / 2]), 32767 / 8);
        EXPECT_LT(Level(s[(tones[i].loud_first + tones[i].loud_last) / 2]), 32767 / 2);
    }
}

// The sort's tones follow one another with no pause between them, so each
// Start comes while the last tone is still ending; on a device that plays
// slower than the clock they queue up behind one another.
struct DevicePace {
    const char* name;
    const char* delay_ms;
};

void PrintTo(const DevicePace& pace, std::ostream* out) { *out << pace.name; }

class SortTones : public testing::TestWithParam<DevicePace> {};

INSTANTIATE_TEST_SUITE_P(Tone, SortTones,
                         testing::Values(DevicePace{"DriversOwnPace", nullptr}, DevicePace{"SlowerThanTheClock", "6"}),
                         [](const testing::TestParamInfo<DevicePace>& param) { return std::string(param.param.name); });

TEST_P(SortTones, BubbleSortSoundsOneToneAtTheRisingBarsPitchPerExchange) {
    DiskRecording recording("sort", GetParam().delay_ms);
    ToneGenerator tone;
    ASSERT_TRUE(tone.Open());
    audio::SoundingConsole con(tone);
    con.Type("\n");  // the completion prompt
    Demo demo{DemoState{}, con};
    demo.State.SoundOn = true;
    const int first_lengths[] = {5, 1, 3, 2, 4};
    for (int i = 1; i <= BarCount; ++i) {
        demo.State.Bars[i].Len = static_cast<std::int16_t>(i <= 5 ? first_lengths[i - 1] : i);
        demo.State.Bars[i].Color = static_cast<std::int16_t>(i % BarColorCount + 1);
    }
    BubbleSort(demo);
    SleepMs(200);  // tones queue up if the device plays slower than the clock
    tone.Close();

    // The first pass carries the 5 past 1, 3, 2 and 4, which each move up
    // one row; the second exchanges 3 and 2.  8000 - 110 x the length.
    const std::vector<int> expected_hz = {7890, 7670, 7780, 7560, 7780};
    ASSERT_EQ(con.Tones().size(), expected_hz.size());
    const std::vector<std::int16_t> s = recording.Samples();
    const std::vector<Span> tones = FindTones(s);
    ASSERT_EQ(tones.size(), expected_hz.size());
    for (std::size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE("exchange " + std::to_string(i + 1));
        const double hz = Frequency(s, tones[i]);
        const double ms = Ms(tones[i].Length());
        const double gap = i == 0 ? 0.0 : Ms(tones[i].first - tones[i - 1].last - 1);
        std::printf("exchange %zu: %d Hz, measured %8.2f Hz, %6.2f ms long, on for %6.2f ms, %5.2f ms after the last\n",
                    i + 1, expected_hz[i], hz, ms, con.OnMs()[i], gap);
        EXPECT_NEAR(hz, expected_hz[i], expected_hz[i] * 0.005);
        EXPECT_NEAR(ms, con.OnMs()[i], 6.0);
        ExpectNoClick(s, tones[i]);
    }
}

// Stopped from outside (SIGSTOP) mid-tone, the process cannot stop the
// tone; once continued, the tone ends as of the stop rather than lasting
// as long as the process was stopped.
TEST(Tone, AStopFromOutsideIsNoPartOfTheTone) {
    DiskRecording recording("stopped");
    ToneGenerator tone;
    ASSERT_TRUE(tone.Open());
    SleepMs(30);
    const auto on = Clock::now();
    tone.Start(1000);
    SleepMs(40);
    const pid_t self = getpid();
    const pid_t waker = fork();
    ASSERT_GE(waker, 0);
    if (waker == 0) {
        usleep(400000);
        kill(self, SIGCONT);
        _exit(0);
    }
    // On a busy machine the sleep runs over: the tone was on this long.
    const double before_stop = MsBetween(on, Clock::now());
    kill(self, SIGSTOP);  // until the waker continues this process
    waitpid(waker, nullptr, 0);
    const double until_continued = MsBetween(on, Clock::now());
    SleepMs(20);
    tone.Stop();
    SleepMs(100);
    tone.Close();

    const std::vector<std::int16_t> s = recording.Samples();
    const std::vector<Span> tones = FindTones(s);
    ASSERT_EQ(tones.size(), 1u);
    const double ms = Ms(tones[0].Length());
    std::printf("stopped %.0f ms after the tone began, continued %.0f ms after; it sounded %.2f ms\n", before_stop,
                until_continued, ms);
    EXPECT_GT(until_continued, 400.0);
    EXPECT_GT(ms, before_stop - 8.0);  // it ends as of the last buffer made before the stop
    EXPECT_LT(ms, before_stop + 12.0) << "the tone went on after the stop";
    ExpectNoClick(s, tones[0]);
}

TEST(Tone, TheDevicesThreadsBlockTheSignalsHandedToIt) {
    DiskRecording recording("signals");
    // SDL would catch these two unless told not to.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t before;
    sigemptyset(&before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    ToneGenerator tone(ProgramSignalSet());
    ASSERT_TRUE(tone.Open());
    tone.Start(1000);  // the device is playing while the threads are looked at

    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    for (int sig : ProgramSignals()) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << "the caller's mask is restored";
    }
    struct sigaction action {};
    sigaction(SIGINT, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);

    int other_threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == std::to_string(gettid())) continue;
        std::ifstream status(task.path() / "status");
        unsigned long long blocked = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
        // A sanitizer's own thread blocks every signal there is.
        if ((~blocked & 0x7fffffffULL & ~(1ULL << (SIGKILL - 1)) & ~(1ULL << (SIGSTOP - 1))) == 0) continue;
        ++other_threads;
        for (int sig : ProgramSignals()) {
            SCOPED_TRACE("thread " + task.path().filename().string() + ", signal " + std::to_string(sig));
            EXPECT_TRUE(blocked >> (sig - 1) & 1);
        }
        EXPECT_FALSE(blocked >> (SIGUSR2 - 1) & 1) << "a signal not handed to it";
    }
    EXPECT_GE(other_threads, 1) << "the audio thread";
    tone.Stop();
}

TEST(Tone, WithoutADeviceOpenFailsAndTonesAreSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    sigset_t before, after;
    sigemptyset(&before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ToneGenerator tone;
    EXPECT_FALSE(tone.Open());
    EXPECT_FALSE(tone.Open());
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    for (int sig : ProgramSignals()) EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig));

    tone.Stop();
    tone.Start(440);
    tone.Start(880);
    tone.Stop();
    tone.Stop();
    EXPECT_EQ(tone.FirstSampleTime(), Clock::time_point{});
    tone.Close();
    EXPECT_FALSE(tone.Open());  // tries again, and fails again
    tone.Stop();
}

// A tone asked for before Open, or after Close, is silent and opens
// nothing; Close lets go of every thread of the device, and Open after it
// opens a device that plays again.
TEST(Tone, OpensOnlyInOpenAndClosesWithNoThreadLeft) {
    DiskRecording first("life_first");
    const int threads = ThreadsBeforeOpening();
    ToneGenerator tone;
    tone.Start(440);
    tone.Stop();
    EXPECT_EQ(Threads(), threads) << "Start opened the device";

    ASSERT_TRUE(tone.Open());
    EXPECT_GT(Threads(), threads);
    SoundOneTone(tone);
    tone.Close();
    EXPECT_EQ(ThreadsOnceJoinedAreGone(threads), threads);
    tone.Start(440);
    tone.Stop();
    EXPECT_EQ(Threads(), threads) << "Start opened the device";
    ExpectOneToneAt1000Hz(first);

    ExpectItOpensAndPlays(tone, "life_second");
    EXPECT_EQ(ThreadsOnceJoinedAreGone(threads), threads);
}

// The disk driver's thread sleeps its delay between buffers, and closing
// waits for it: with a long delay, a close that overruns its bound, as on a
// sound server that stopped answering.  The worker is left behind, still
// running.  An Open whose bound ends while it still waits for that worker
// counts as no device and leaves its own worker behind, which opens nothing;
// the next Open tries again, waits for both and opens the device.
TEST(Tone, WorkersLeftBehindAreWaitedForByTheNextOpen) {
    const int threads = ThreadsBeforeOpening();
    ToneGenerator tone;
    {
        DiskRecording slow("left_slow", "1500");
        ASSERT_TRUE(tone.Open());
        ExpectItWaitsOutItsBound(
            [&tone](std::chrono::milliseconds bound, const ToneGenerator::Wait& wait) { tone.Close(bound, wait); });
        EXPECT_GT(Threads(), threads) << "the worker is left behind";
        ExpectItWaitsOutItsBound([&tone](std::chrono::milliseconds bound, const ToneGenerator::Wait& wait) {
            EXPECT_FALSE(tone.Open(bound, wait));
        });
        tone.Start(1000);  // no device: silent, and nothing waits
        tone.Stop();
    }
    const auto opening = Clock::now();
    ExpectItOpensAndPlays(tone, "left_next");
    std::printf("Open, a tone and Close took %.0f ms\n", MsBetween(opening, Clock::now()));
    EXPECT_EQ(ThreadsOnceJoinedAreGone(threads), threads);
}

}  // namespace
}  // namespace sortdemo
