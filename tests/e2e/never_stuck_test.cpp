// The built program where things go wrong around it that the fault matrix
// does not cross with every wait: the signals it has no use for, SIGHUP
// while it is ignored, no audio device at all, a sound server that never
// answers, a signal while a write waits on stopped output, held time, a slow
// link, a stack overflow, a crash while the output is stopped, and a flood
// of keys.  Nothing holds it, the
// terminal is given back, and time held is not a sort's time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/demo_screen.h"
#include "tests/e2e/sound_environments.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// --- Signals the program has no use for ---------------------------------------------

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
    LaunchOptions options = DemoOptions();
    ASSERT_TRUE(ReadyForACrash(options));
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
    return (std::stoull(ProcStatusField(pid, "SigIgn:"), nullptr, 16) >> (sig - 1) & 1) != 0;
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
    // No exchange can come before the sort is asked for: counted from
    // then, a screen the test reads late shows fewer, never more.
    const Clock::time_point asked = Clock::now();
    s.term.Send("1\r");
    const Chart set = SeedCharts(KnownSeed, 1)[0];
    ASSERT_TRUE(ChartOfSetShown(s.term, set));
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
    const double ms = MsSince(asked);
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

// libpulse aborts on a server address too long for its name lookups (from
// 10,179 characters on): the program asks nothing of it for an address of
// more than 4096, which counts as no device.
TEST(TooLongASoundServerAddress, IsNoDevice) {
    LaunchOptions options = DemoOptions("pulseaudio");
    options.env.push_back({"PULSE_SERVER", std::string(16000, 'a')});
    Demo s(options);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("8\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    s.term.Send("y\r");
    EXPECT_TRUE(RowReads(s.term, 18, NoToneDevice, 3000ms)) << DescribeWaitStatus(s.term.Status());
    EXPECT_TRUE(RowReads(s.term, 12, MenuRows("TRUE")[11]));
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(s));
}

// --- A signal while a write waits ------------------------------------------------------

// The program as a job of a shell that can stop it, or not.
LaunchOptions DemoOptionsWithJobControl(bool job_control) {
    LaunchOptions options = DemoOptions();
    options.jobControl = job_control;
    return options;
}

struct WhileStoppedCase {
    std::string name;
    bool job_control;
    std::function<void(Demo&)> event;   // while the echo of a key waits on stopped output
    std::function<AssertionResult(Demo&)> acted;  // within a second of Ctrl-Q
    std::function<void(Demo&)> back;    // undoes the event
};

void PrintTo(const WhileStoppedCase& c, std::ostream* os) { *os << c.name; }

class WhileAWriteWaits : public testing::TestWithParam<WhileStoppedCase> {};

// Ctrl-S, a key whose echo then waits, a signal, Ctrl-Q: the signal is
// acted on as soon as the output goes again, with no other key typed.
TEST_P(WhileAWriteWaits, ASignalIsActedOnOnceOutputGoesAgain) {
    const WhileStoppedCase& c = GetParam();
    Demo s(DemoOptionsWithJobControl(c.job_control));
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("\x13");
    Wait(s.term, 100ms);
    s.term.Send("8");
    // Long enough for the echo's write to hold the program.
    Wait(s.term, 300ms);
    c.event(s);
    Wait(s.term, 300ms);
    s.term.Send("\x11");
    const Clock::time_point resumed = Clock::now();
    EXPECT_TRUE(c.acted(s));
    EXPECT_LT(MsSince(resumed), 1500.0);
    c.back(s);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt + " 8"));
    s.term.Send("\x1b");
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(s));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, WhileAWriteWaits,
    testing::Values(
        WhileStoppedCase{"ResizeToTooSmall", false, [](Demo& s) { s.term.Resize(60, 30); },
                         [](Demo& s) { return ShowsTooSmall(s.term, 60, 30); },
                         [](Demo& s) { s.term.Resize(80, 50); }},
        WhileStoppedCase{"Sigtstp", true, [](Demo& s) { s.term.Signal(SIGTSTP); },
                         [](Demo& s) {
                             if (s.term.WaitForStop(1500ms)) return AssertionSuccess();
                             return AssertionFailure() << "not stopped: " << DescribeWaitStatus(s.term.WaitForExit(0ms));
                         },
                         [](Demo& s) { s.term.Continue(); }}),
    [](const testing::TestParamInfo<WhileStoppedCase>& row) { return row.param.name; });

// --- Held time is not timed ----------------------------------------------------------------

// The seconds a sort took, as the menu's row 8 shows them.
std::optional<double> BubbleSeconds(const PtyTerminal& term) {
    std::smatch m;
    const std::string row = term.RowText(8);
    if (!std::regex_match(row, m, std::regex(BubbleTimed))) return std::nullopt;
    return std::stod(m[1]);
}

struct HoldCase {
    std::string name;
    bool job_control;
    // Holds the program for about `held` while a Bubble Sort runs; the sort
    // has stamped its start already, its first chart waiting on output
    // stopped by Ctrl-S.
    std::function<void(Demo&, Millis held)> hold;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HeldTime : public testing::TestWithParam<HoldCase> {};

// The same bars sorted twice at delay 0, the second time held for 3 s
// mid-sort: both runs show about the same time.
TEST_P(HeldTime, IsNotTimed) {
    const HoldCase& c = GetParam();
    Demo s(DemoOptionsWithJobControl(c.job_control));
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("1\r");
    ASSERT_TRUE(SortCompleted(s.term));
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    const std::optional<double> unheld = BubbleSeconds(s.term);
    ASSERT_TRUE(unheld) << s.term.RowText(8);

    constexpr Millis Held{3000};
    // Ctrl-S comes with the Enter, so the sort's first write waits; the
    // hold comes once the sort has begun.
    s.term.Send("1\r\x13");
    std::this_thread::sleep_for(300ms);
    c.hold(s, Held);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SortCompleted(s.term));
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    const std::optional<double> held = BubbleSeconds(s.term);
    ASSERT_TRUE(held) << s.term.RowText(8);
    std::cout << "unheld " << *unheld << " s, held " << *held << " s\n";
    EXPECT_LT(std::abs(*held - *unheld), 1.0) << "held " << Held.count() << " ms";
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
}

INSTANTIATE_TEST_SUITE_P(
    Holds, HeldTime,
    testing::Values(HoldCase{"StoppedOutput", false,
                             [](Demo& s, Millis held) {
                                 Wait(s.term, held);
                                 s.term.Send("\x11");
                             }},
                    HoldCase{"CtrlZ", true,
                             [](Demo& s, Millis held) {
                                 s.term.Send("\x1a\x11");
                                 ASSERT_TRUE(s.term.WaitForStop());
                                 std::this_thread::sleep_for(held);
                                 s.term.Continue();
                             }},
                    HoldCase{"WindowTooSmall", false,
                             [](Demo& s, Millis held) {
                                 s.term.Resize(60, 30);
                                 s.term.Send("\x11");
                                 ASSERT_TRUE(ShowsTooSmall(s.term, 60, 30));
                                 Wait(s.term, held);
                                 s.term.Resize(80, 50);
                             }}),
    [](const testing::TestParamInfo<HoldCase>& row) { return row.param.name; });

// --- A slow link -----------------------------------------------------------------------------

// On a link that takes 2000 bytes a second, Esc stops a sort at delay 0
// and the menu is back within moments, not behind seconds of the sort's
// output queued for the terminal.  Esc comes well before the program, a
// kilobyte or so ahead of the terminal, can finish the sort: the whole of it
// is some 7.5 KB.
TEST(SlowLink, EscStopsASortPromptly) {
    Demo s;
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.SetReadRate(2000);
    s.term.Send("1\r");
    Wait(s.term, 1500ms);
    ASSERT_NE(s.term.RowText(DoneRow), Done) << "the sort ended before Esc";
    const Clock::time_point pressed = Clock::now();
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt, 30000ms));
    const double ms = MsSince(pressed);
    std::cout << "Esc to the menu on a 2000 B/s link: " << ms << " ms\n";
    EXPECT_LT(ms, 4000.0);
    s.term.SetReadRate(0);
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
}

// --- A crash that has no stack left -------------------------------------------------------

// The program's read() recurses without end once it reads the trigger: the
// stack overflows, and the crash handler, on a stack of its own, still
// gives the terminal back before the program dies of SIGSEGV.
TEST(StackOverflow, GivesTheTerminalBackAndEndsBySigsegv) {
    const std::string trigger = "overflow!";
    LaunchOptions options = DemoOptions();
    ASSERT_TRUE(ReadyForACrash(options));
    // A sanitizer's runtime wants to come first among the libraries; the
    // shim comes before it, and uses nothing of it.
    for (auto& [name, value] : options.env)
        if (name == "ASAN_OPTIONS") *value += ":verify_asan_link_order=0";
    options.env.push_back({"LD_PRELOAD", SORTDEMO_OVERFLOW_SHIM});
    options.env.push_back({"OVERFLOW_SHIM_TRIGGER", trigger});
    Demo s(options);
    ASSERT_TRUE(StartSort(s.term, 20));
    s.term.Send(trigger);
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(3000ms)), "killed by SIGSEGV");
    EXPECT_TRUE(TerminalGivenBack(s));
}

// --- A crash while the output is stopped ---------------------------------------------

// Ctrl-S has stopped the output mid-sort when the program crashes, on a
// terminal it has no descriptor of its own for: its name cannot be had (a
// terminal from another mount namespace), nor, in the second case, its link
// in /proc, so that only the shell's descriptor is left, which blocks.  The
// crash is held by none of them: the program dies of SIGSEGV at once, with
// the terminal given back.
TEST(CrashUnderCtrlS, EndsAtOnceWithTheTerminalGivenBackWhereTheTerminalHasNoName) {
    for (const bool no_links : {false, true}) {
        SCOPED_TRACE(no_links ? "no name, no link in /proc" : "no name");
        LaunchOptions options = DemoOptions();
        ASSERT_TRUE(ReadyForACrash(options));
        for (auto& [name, value] : options.env)
            if (name == "ASAN_OPTIONS") *value += ":verify_asan_link_order=0";
        options.env.push_back({"LD_PRELOAD", SORTDEMO_TTY_NAME_SHIM});
        if (no_links) options.env.push_back({"TTY_NAME_SHIM_NO_LINKS", "1"});
        Demo s(options);
        ASSERT_TRUE(StartSort(s.term, 20));
        s.term.Send("\x13");
        Wait(s.term, 300ms);
        s.term.Signal(SIGSEGV);
        EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(3000ms)), "killed by SIGSEGV");
        EXPECT_TRUE(TerminalGivenBack(s));
    }
}

// --- A flood of keys ------------------------------------------------------------------

// The memory the program holds, in kB, as /proc says (VmRSS).
std::size_t ResidentKb(pid_t pid) { return std::stoul(ProcStatusField(pid, "VmRSS:")); }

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
