// The built program on a private PulseAudio server that goes away and comes
// back: frozen while the device opens, not there yet, or killed while the
// device is open, and started again.  Choosing sound again after a failed
// open tries again; a device lost while the program runs is opened again
// at the next tone, or, with no server to open it on, said to be gone; the
// tones are never silent with the menu saying nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "tests/e2e/demo_screen.h"
#include "tests/e2e/sound_environments.h"
#include "tests/support/pulse_server.h"
#include "tests/support/tone_analysis.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SoundServerBack : public testing::Test {
protected:
    void SetUp() override {
        if (!audio::PulseServer::Installed()) GTEST_SKIP() << "PulseAudio is not installed (scripts/ensure-deps.sh test)";
        ASSERT_TRUE(server_.Up()) << server_.Error();
    }

    LaunchOptions Options() const {
        LaunchOptions options = DemoOptions(std::nullopt);
        for (auto& entry : ServerEnvironment(server_)) options.env.push_back(std::move(entry));
        return options;
    }

    // Chooses 8 and Y, and waits for the menu that follows: whether it says
    // there is no audio device.
    static bool SoundOnSaysNoDevice(PtyTerminal& term) {
        term.Send("8\r");
        EXPECT_TRUE(RowReads(term, 17, SoundPrompt));
        term.Send("y\r");
        EXPECT_TRUE(RowReads(term, 12, MenuRows("TRUE")[11], 4000ms));
        EXPECT_TRUE(RowReads(term, 16, MenuPrompt));
        return term.RowText(18) == NoToneDevice;
    }

    // Whether the sink played tones between `from` and `to`.
    bool TonesPlayed(Clock::time_point from, Clock::time_point to) {
        const audio::SinkRecording recording = server_.Sink().Between(from, to);
        return !audio::FindTones(recording.samples).empty();
    }

    static void Leave(Demo& s) {
        ASSERT_TRUE(QuitAtMenu(s.term));
        EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
        EXPECT_TRUE(TerminalGivenBack(s));
    }

    audio::PulseServer server_;
};

// No server yet when sound is turned on: no device; once the server is up,
// Y opens the device.
TEST_F(SoundServerBack, AfterNoServerYTriesAgain) {
    server_.Kill();
    Demo s(Options());
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(SoundOnSaysNoDevice(s.term));
    server_.Restart();
    ASSERT_TRUE(server_.Up()) << server_.Error();
    EXPECT_FALSE(SoundOnSaysNoDevice(s.term)) << "the device was not tried again";
    Leave(s);
}

// A server that hangs while the device opens: no device after the bound;
// once it answers again, Y opens the device.
TEST_F(SoundServerBack, AfterAFrozenServerYTriesAgain) {
    Demo s(Options());
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    server_.Freeze();
    EXPECT_TRUE(SoundOnSaysNoDevice(s.term));
    server_.Thaw();
    EXPECT_FALSE(SoundOnSaysNoDevice(s.term)) << "the device was not tried again";
    Leave(s);
}

// The server killed with the device open, and started again: the next
// sort's tones play on it.
TEST_F(SoundServerBack, ADeviceLostIsOpenedAgainAtTheNextTone) {
    Demo s(Options());
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    ASSERT_FALSE(SoundOnSaysNoDevice(s.term));
    server_.Kill();
    Wait(s.term, 300ms);
    server_.Restart();
    ASSERT_TRUE(server_.Up()) << server_.Error();
    s.term.Send("1\r");
    ASSERT_TRUE(ChartShown(s.term));
    const Clock::time_point sorting = Clock::now();
    Wait(s.term, 2000ms);
    EXPECT_TRUE(TonesPlayed(sorting + 1000ms, sorting + 2000ms)) << "the sort's tones are silent";
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_EQ(s.term.RowText(18), "");
    Leave(s);
}

// The server killed for good with the device open: the sort goes on, and
// the menu after it says there is no device.
TEST_F(SoundServerBack, ADeviceLostForGoodIsSaidToBeGone) {
    Demo s(Options());
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    ASSERT_FALSE(SoundOnSaysNoDevice(s.term));
    server_.Kill();
    Wait(s.term, 300ms);
    s.term.Send("1\r");
    ASSERT_TRUE(ChartShown(s.term));
    const std::optional<Chart> first = ReadChart(s.term);
    EXPECT_TRUE(Eventually(s.term, [&] { return ReadChart(s.term) != first; }, "the sort to go on", 2000ms));
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt, 4000ms));
    EXPECT_TRUE(RowReads(s.term, 18, NoToneDevice)) << "the tones went silent with nothing said";
    EXPECT_TRUE(RowReads(s.term, 12, MenuRows("TRUE")[11]));
    Leave(s);
}

}  // namespace
}  // namespace sortdemo::e2e
