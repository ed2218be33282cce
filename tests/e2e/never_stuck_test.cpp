// The built program where things go wrong around it that the fault matrix
// does not cross with every wait: the signals it has no use for, SIGHUP
// while it is ignored, no audio device at all, a sound server that never
// answers, and a flood of keys.  Nothing holds it, and the terminal is given
// back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"
#include "tests/e2e/sound_environments.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// --- Signals the program has no use for ---------------------------------------------

// A build with the sanitizers takes SIGSEGV and SIGBUS for their reports,
// and the program then leaves them to them; told to leave them alone, they
// let the program's own handler give the terminal back.
EnvChanges CrashSignalsToTheProgram() {
    EnvChanges env;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        env.emplace_back(name, std::string(options && *options ? std::string(options) + ":" : "") +
                                   "handle_segv=0:handle_sigbus=0");
    }
    return env;
}

// Whatever ends the program by default ends it as SIGTERM does: the terminal
// given back first, the shell told the real cause.  Ctrl-\ is SIGQUIT from
// the keyboard; SIGSEGV, SIGBUS and SIGABRT take the crash's way out.
TEST(OtherSignals, EndTheProgramByThemselvesWithTheTerminalGivenBack) {
    struct Way {
        int sig;
        const char* key = nullptr;  // typed instead of sent
    };
    std::vector<Way> ways = {{SIGQUIT, "\x1c"}, {SIGQUIT}, {SIGABRT},  {SIGSEGV},  {SIGBUS},   {SIGPIPE},
                             {SIGUSR1},         {SIGUSR2}, {SIGALRM},  {SIGXCPU},  {SIGXFSZ},  {SIGVTALRM},
                             {SIGPROF},         {SIGTRAP}, {SIGSYS},   {SIGIO},    {SIGRTMIN}, {SIGRTMAX}};
#ifdef SIGPWR
    ways.push_back({SIGPWR});
#endif
    // Those that dump core leave no core file.
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    core.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
    LaunchOptions options = DemoOptions();
    for (auto& entry : CrashSignalsToTheProgram()) options.env.push_back(std::move(entry));
    for (const Way& way : ways) {
        const char* name = sigabbrev_np(way.sig);
        SCOPED_TRACE((name ? std::string("SIG") + name : "signal " + std::to_string(way.sig)) +
                     (way.key ? " from the keyboard" : ""));
        Demo s(options);
        ASSERT_TRUE(StartSort(s.term, 1));
        if (way.key)
            s.term.Send(way.key);
        else
            s.term.Signal(way.sig);
        const std::optional<int> status = s.term.WaitForExit(2s);
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << DescribeWaitStatus(status);
        EXPECT_EQ(WTERMSIG(*status), way.sig);
        EXPECT_TRUE(TerminalGivenBack(s));
    }
}

// Whether the process ignores `sig`, as the kernel tells in its status.
bool Ignores(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
    throw std::runtime_error("no SigIgn in /proc/" + std::to_string(pid) + "/status");
}

// Started with SIGHUP ignored, as under nohup: it stays ignored while the
// program has the screen, a SIGHUP mid-sort changes nothing, and the
// program leaves as usual.
TEST(Nohup, ASighupMidSortChangesNothing) {
    LaunchOptions options = DemoOptions();
    options.ignoredSignals = {SIGHUP};
    Demo s(options);
    ASSERT_TRUE(StartSort(s.term, 1));
    EXPECT_TRUE(Ignores(s.term.Pid(), SIGHUP));
    s.term.Signal(SIGHUP);
    const std::size_t before = s.term.BytesReceived();
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(300ms)), "still running");
    EXPECT_GT(s.term.BytesReceived(), before) << "the sort stopped drawing";
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(Ignores(s.term.Pid(), SIGHUP));
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(s));
}

// --- No audio device ------------------------------------------------------------------

// The charts a Bubble Sort of `chart` shows, one after every exchange,
// worked out here on its own.
std::vector<Chart> BubbleCharts(Chart chart) {
    std::vector<Chart> charts = {chart};
    for (bool sorted = false; !sorted;) {
        sorted = true;
        for (std::size_t i = 0; i + 1 < chart.size(); ++i) {
            if (chart[i + 1].len < chart[i].len) {
                std::swap(chart[i], chart[i + 1]);
                charts.push_back(chart);
                sorted = false;
            }
        }
    }
    return charts;
}

// Sound turned on without a device: said at once, below the prompt, until
// the next choice is typed; the sort goes on silent, and every exchange
// still takes its tone's 60 ms.
void SoundWithoutDevice(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    ASSERT_TRUE(TurnSoundOn(s.term));
    ASSERT_TRUE(RowReads(s.term, 18, NoToneDevice));
    EXPECT_EQ(s.term.CursorRow(), 16) << "the cursor left the prompt";
    s.term.Send("1\r");
    const Chart set = SeedCharts(KnownSeed, 1)[0];
    ASSERT_TRUE(ChartOfSetShown(s.term, set));
    const Clock::time_point shown = Clock::now();
    const std::vector<Chart> charts = BubbleCharts(set);
    ASSERT_GT(charts.size(), 30u);
    // A second of the sort: nothing written where the program writes
    // nothing, and the exchanges no faster than one a tone.
    std::size_t exchanges = 0;
    std::string stray;
    s.term.WaitFor(
        [&] {
            if (const auto now = ReadChart(s.term)) {
                for (std::size_t k = exchanges; k < charts.size(); ++k)
                    if (charts[k] == *now) exchanges = k;
            }
            if (stray.empty() && FirstNonEmptyRow(s.term, ChartRows + 1, 50) != 0) stray = s.term.ScreenText();
            return false;
        },
        1000ms);
    const double ms = MsSince(shown);
    EXPECT_EQ(stray, "");
    EXPECT_GE(exchanges, 1u) << "the sort did not go on";
    EXPECT_LE(static_cast<double>(exchanges), ms / 60.0 + 1) << exchanges << " exchanges in " << ms << " ms";
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_EQ(s.term.RowText(18), "") << "the notice was for the menu after the sound prompt only";
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(s));
    // Nor does anything follow the exit screen.
    EXPECT_EQ(s.term.RowText(8), Ended);
    EXPECT_EQ(FirstNonEmptyRow(s.term, 9, 50), 0) << s.term.ScreenText();
}

// An audio driver SDL does not have, and the machine's own choice where no
// driver finds a device.
TEST(NoAudioDevice, TheMenuSaysSoAndTheSortGoesOnSilentAtItsPace) {
    {
        SCOPED_TRACE("SDL_AUDIODRIVER=no-such-audio-driver");
        Demo s(DemoOptions("no-such-audio-driver"));
        SoundWithoutDevice(s);
    }
    {
        SCOPED_TRACE("SDL_AUDIODRIVER unset, no device anywhere");
        EmptyFolder quiet;
        LaunchOptions options = DemoOptions(std::nullopt);
        for (auto& entry : NoSoundDevice(quiet.path)) options.env.push_back(std::move(entry));
        Demo s(options);
        SoundWithoutDevice(s);
    }
}

// Sound turned on with PulseAudio's driver and a server that never answers:
// after the bound the menu comes back saying there is no device.  (The
// fault matrix does the same with the driver the machine chooses.)
TEST(SilentSoundServer, IsNoDeviceAfterTwoSeconds) {
    SilentServer server;
    ASSERT_TRUE(server.Up());
    LaunchOptions options = DemoOptions("pulseaudio");
    for (auto& entry : server.Environment()) options.env.push_back(std::move(entry));
    Demo s(options);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("8\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    const Clock::time_point asked = Clock::now();
    s.term.Send("y\r");
    EXPECT_TRUE(RowReads(s.term, 18, NoToneDevice, 4000ms));
    EXPECT_LT(MsSince(asked), 3000.0);
    EXPECT_TRUE(RowReads(s.term, 12, MenuRows("TRUE")[11]));
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(s));
}

// --- A flood of keys ------------------------------------------------------------------

std::size_t ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

// Keys typed during a sort wait in a queue of bounded size: a flood grows
// the program by no more than that, and Esc still stops the sort.
TEST(KeyFlood, KeysTypedDuringASortAreBoundedAndEscStillStops) {
    Demo s;
    ASSERT_TRUE(StartSort(s.term, 20));
    const std::size_t before = ResidentKb(s.term.Pid());
    const std::string chunk(4096, '7');
    for (int i = 0; i < 1024; ++i) s.term.Send(chunk);  // 4 MB
    const std::size_t after = ResidentKb(s.term.Pid());
    EXPECT_LT(after, before + 1024) << "grew from " << before << " kB to " << after << " kB";
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt, 10000ms));
    s.term.Send("\x15");  // what the flood left on the line goes with the rest
    ASSERT_TRUE(QuitAtMenu(s.term));
}

}  // namespace
}  // namespace sortdemo::e2e
