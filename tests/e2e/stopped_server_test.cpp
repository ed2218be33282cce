// The built program on a private PulseAudio server that stops answering
// (SIGSTOP) once the device is open: mid-sort, with tones sounding.  The
// sort goes on and Esc stops it; at the exit the device's close waits on
// the stopped server for 2 s at most, after the exit screen is drawn and
// the terminal given back, and whatever comes meanwhile acts at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/demo_screen.h"
#include "tests/e2e/sound_environments.h"
#include "tests/support/pulse_server.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long the device may take to close, and how much later the process
// may end: it has only to return from main.
constexpr double CloseBoundMs = 2000.0;
constexpr double ExitMarginMs = 700.0;
// A signal ends the program as soon as it comes.
constexpr double AtOnceMs = 300.0;

// What happens while the device's close waits on the stopped server.
struct CloseCase {
    std::string name;
    std::function<void(Demo&)> event;  // nothing: the close runs to its bound
    std::string status;
    double within_ms;  // from the event, or from the 0 that left
    bool hangs_up = false;
    std::vector<int> ignored_signals = {};
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

const std::vector<CloseCase> CloseCases = {
    {"NothingExitsWithinTheBound", nullptr, "exited with 0", CloseBoundMs + ExitMarginMs},
    {"CtrlC", [](Demo& s) { s.term.Send("\x03"); }, "killed by SIGINT", AtOnceMs},
    {"Sigterm", [](Demo& s) { s.term.Signal(SIGTERM); }, "killed by SIGTERM", AtOnceMs},
    {"HangUp", [](Demo& s) { s.term.CloseMaster(); }, "killed by SIGHUP", AtOnceMs, true},
    // Under nohup a hang-up changes nothing: the close runs to its bound.
    {"HangUpUnderNohup", [](Demo& s) { s.term.CloseMaster(); }, "exited with 0", CloseBoundMs + ExitMarginMs, true,
     {SIGHUP}},
};

class StoppedServerAtTheExit : public testing::TestWithParam<CloseCase> {};

TEST_P(StoppedServerAtTheExit, TheProgramEndsAsPromised) {
    const CloseCase& c = GetParam();
    if (!audio::PulseServer::Installed()) GTEST_SKIP() << "PulseAudio is not installed (scripts/ensure-deps.sh test)";
    audio::PulseServer server;
    ASSERT_TRUE(server.Up()) << server.Error();
    LaunchOptions options = DemoOptions(std::nullopt);
    for (auto& entry : ServerEnvironment(server)) options.env.push_back(std::move(entry));
    options.ignoredSignals = c.ignored_signals;
    Demo s(options);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    ASSERT_TRUE(TurnSoundOn(s.term));
    ASSERT_EQ(s.term.RowText(18), "") << "the private server is a device";
    s.term.Send("1\r");
    ASSERT_TRUE(ChartShown(s.term));
    Wait(s.term, 300ms);

    server.Freeze();
    // The sort goes on without the server, and Esc stops it.
    const std::optional<Chart> frozen = ReadChart(s.term);
    EXPECT_TRUE(Eventually(s.term, [&] { return ReadChart(s.term) != frozen; }, "the sort to go on", 2000ms));
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt, 1000ms));

    const Clock::time_point left = Clock::now();
    s.term.Send("0\r");
    ASSERT_TRUE(RowReads(s.term, 8, Ended, 1000ms));
    const double exit_screen_ms = MsSince(left);
    EXPECT_TRUE(RowsRead(s.term, 1, ExitRows()));
    EXPECT_TRUE(TerminalGivenBack(s)) << "while the device closes";
    Clock::time_point from = left;
    if (c.event) {
        // Well into the close.
        Wait(s.term, 300ms);
        ASSERT_FALSE(s.term.WaitForExit(0ms)) << "the close did not wait on the stopped server";
        from = Clock::now();
        c.event(s);
    }
    const std::optional<int> status = s.term.WaitForExit(5000ms);
    const double ms = MsSince(from);
    std::printf("the exit screen %.0f ms after 0, the end %.0f ms after %s\n", exit_screen_ms, ms,
                c.event ? "the event" : "0");
    EXPECT_EQ(DescribeWaitStatus(status), c.status);
    EXPECT_LT(ms, c.within_ms);
    if (!c.hangs_up) {
        EXPECT_TRUE(TerminalGivenBack(s));
    }
}

INSTANTIATE_TEST_SUITE_P(Close, StoppedServerAtTheExit, testing::ValuesIn(CloseCases),
                         [](const testing::TestParamInfo<CloseCase>& row) { return row.param.name; });

}  // namespace
}  // namespace sortdemo::e2e
