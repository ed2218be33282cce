// The built program where things go wrong around it: a terminal that stops
// taking output, and a signal that comes meanwhile, a slow link, a sound
// server that never answers, signals it has no use for, a terminal that
// hangs up unheard, a stack overflow, a flood of keys, Ctrl-C before the
// screen is taken.  Every wait ends, by its bound or by an ending signal,
// the terminal is given back, and time held is not a sort's time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Types Ctrl-C and checks that the program is killed by SIGINT within
// limitMs, measured while nobody reads its output.
void ExpectCtrlCEndsItWithin(Demo& s, double limitMs) {
    const Clock::time_point sent = Clock::now();
    s.term.Send("\x03");
    const std::optional<int> status = s.term.WaitForExitUnread(2000ms);
    EXPECT_LT(MsSince(sent), limitMs);
    EXPECT_EQ(DescribeWaitStatus(status), "killed by SIGINT");
    s.term.WaitForExit();
}

// --- Output that stops ------------------------------------------------------------

struct BlockedCase {
    std::string name;
    bool ctrl_s;  // stopped by Ctrl-S; otherwise the terminal stops reading
    int sig;
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class OutputBlocked : public testing::TestWithParam<BlockedCase> {};

// The program is mid-sort when its output stops; a signal then ends it at
// once, without waiting for the output to flow, and what the terminal
// later shows is the terminal given back.
TEST_P(OutputBlocked, AnEndingSignalEndsTheProgramAtOnce) {
    const BlockedCase& c = GetParam();
    Demo s;
    ASSERT_TRUE(StartSort(s.term, 0));
    if (c.ctrl_s) s.term.Send("\x13");
    // A sort at delay 0 fills whatever the terminal holds many times over.
    std::this_thread::sleep_for(500ms);
    const Clock::time_point sent = Clock::now();
    s.term.Signal(c.sig);
    const std::optional<int> status = s.term.WaitForExitUnread(2000ms);
    const double ms = MsSince(sent);
    EXPECT_LT(ms, 500.0) << "the program waited for its output to flow";
    ASSERT_TRUE(status) << "still running with its output blocked";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) << DescribeWaitStatus(status);
    // Output goes again: it shows what the program gave back.
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), DescribeWaitStatus(status));
    EXPECT_TRUE(TerminalGivenBack(s));
}

INSTANTIATE_TEST_SUITE_P(Stalls, OutputBlocked,
                         testing::Values(BlockedCase{"CtrlSThenSigterm", true, SIGTERM},
                                         BlockedCase{"CtrlSThenSighup", true, SIGHUP},
                                         BlockedCase{"ReaderStopsThenSigint", false, SIGINT},
                                         BlockedCase{"ReaderStopsThenSigterm", false, SIGTERM}),
                         [](const testing::TestParamInfo<BlockedCase>& row) { return row.param.name; });

// --- A sound server that never answers ---------------------------------------------

// A socket that takes connections and never says a word.
class SilentServer {
public:
    SilentServer() {
        path_ = testing::TempDir() + "silent-" + std::to_string(getpid()) + "-" + std::to_string(++count_);
        unlink(path_.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    bool Up() const { return fd_ >= 0; }
    std::string Address() const { return "unix:" + path_; }

private:
    static inline int count_ = 0;
    std::string path_;
    int fd_ = -1;
};

LaunchOptions SilentServerOptions(const SilentServer& server, std::optional<std::string> driver) {
    LaunchOptions options = DemoOptions(std::move(driver));
    options.env.push_back({"PULSE_SERVER", server.Address()});
    // No other sound system to fall back to.
    options.env.push_back({"PULSE_RUNTIME_PATH", testing::TempDir() + "no-pulse"});
    options.env.push_back({"XDG_RUNTIME_DIR", testing::TempDir()});
    options.env.push_back({"ALSA_CONFIG_PATH", "/dev/null"});
    return options;
}

// Sound turned on with the server silent: after the bound the menu comes
// back saying there is no device; meanwhile Ctrl-C ends the program.
TEST(SilentSoundServer, IsNoDeviceAfterTwoSecondsAndCtrlCActsMeanwhile) {
    for (const std::optional<std::string>& driver : {std::optional<std::string>("pulseaudio"),
                                                     std::optional<std::string>()}) {
        SCOPED_TRACE(driver.value_or("SDL_AUDIODRIVER unset"));
        SilentServer server;
        ASSERT_TRUE(server.Up());
        {
            Demo s(SilentServerOptions(server, driver));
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
        {
            Demo s(SilentServerOptions(server, driver));
            ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
            s.term.Send("8\r");
            ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
            s.term.Send("y\r");
            s.term.WaitFor([] { return false; }, 500ms);
            ExpectCtrlCEndsItWithin(s, 100.0);
            EXPECT_TRUE(TerminalGivenBack(s));
        }
    }
}

// --- Signals the program has no use for ---------------------------------------------

// Whatever ends the program by default ends it as SIGTERM does: the terminal
// given back first, the shell told the real cause.
TEST(UnusedSignals, EndTheProgramWithTheTerminalGivenBack) {
    std::vector<int> signals = {SIGPIPE, SIGUSR1,   SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                SIGPROF, SIGTRAP,   SIGSYS,  SIGIO,   SIGRTMIN, SIGRTMAX};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        Demo s;
        ASSERT_TRUE(StartSort(s.term, 1));
        s.term.Signal(sig);
        const std::optional<int> status = s.term.WaitForExit();
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << DescribeWaitStatus(status);
        EXPECT_EQ(WTERMSIG(*status), sig);
        EXPECT_TRUE(TerminalGivenBack(s));
    }
}

// --- A terminal that hangs up unheard -------------------------------------------------

// Started under nohup, the program never hears SIGHUP; when its terminal
// goes it leaves as at the end of its input, mid-sort, with sound on.
TEST(HangUp, WithSighupIgnoredTheProgramLeavesAsAtTheEndOfInput) {
    LaunchOptions options = DemoOptions();
    options.ignoredSignals = {SIGHUP};
    Demo s(options);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    ASSERT_TRUE(TurnSoundOn(s.term));
    ASSERT_TRUE(StartSort(s.term, 100));
    const Clock::time_point hung = Clock::now();
    s.term.CloseMaster();
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(3000ms)), "exited with 0");
    EXPECT_LT(MsSince(hung), 1000.0);
}

// Under nohup a hang-up is heard only as the end of the input; at the
// message of a window too small, where keys are dropped, it still ends the
// program as at the menu.
TEST(HangUp, UnderNohupAtTheTooSmallMessageTheProgramLeaves) {
    LaunchOptions options = DemoOptions();
    options.ignoredSignals = {SIGHUP};
    Demo s(options);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Resize(60, 30);
    ASSERT_TRUE(ShowsTooSmall(s.term, 60, 30));
    const Clock::time_point hung = Clock::now();
    s.term.CloseMaster();
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(3000ms)), "exited with 0");
    EXPECT_LT(MsSince(hung), 1000.0);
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
    s.term.WaitFor([] { return false; }, 100ms);
    s.term.Send("8");
    // Long enough for the echo's write to hold the program.
    s.term.WaitFor([] { return false; }, 300ms);
    c.event(s);
    s.term.WaitFor([] { return false; }, 300ms);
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
                                 s.term.WaitFor([] { return false; }, held);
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
                                 s.term.WaitFor([] { return false; }, held);
                                 s.term.Resize(80, 50);
                             }}),
    [](const testing::TestParamInfo<HoldCase>& row) { return row.param.name; });

// --- A slow link -----------------------------------------------------------------------------

// On a link that takes 2000 bytes a second, Esc stops a sort at delay 0
// and the menu is back within moments, not behind seconds of the sort's
// output queued for the terminal.
TEST(SlowLink, EscStopsASortPromptly) {
    Demo s;
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.SetReadRate(2000);
    s.term.Send("1\r");
    s.term.WaitFor([] { return false; }, 3000ms);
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
    for (auto& entry : CrashSignalsToTheProgram()) options.env.push_back(std::move(entry));
    // A sanitizer's runtime wants to come first among the libraries; the
    // shim comes before it, and uses nothing of it.
    for (auto& [name, value] : options.env)
        if (name == "ASAN_OPTIONS") *value += ":verify_asan_link_order=0";
    options.env.push_back({"LD_PRELOAD", SORTDEMO_OVERFLOW_SHIM});
    options.env.push_back({"OVERFLOW_SHIM_TRIGGER", trigger});
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    core.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
    Demo s(options);
    ASSERT_TRUE(StartSort(s.term, 20));
    s.term.Send(trigger);
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(3000ms)), "killed by SIGSEGV");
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

// --- Ctrl-C before the screen is taken --------------------------------------------------

// A terminal that does not answer the probe keeps the program waiting for
// its answer for a moment; Ctrl-C then ends it within that moment, before
// the full screen is drawn.
TEST(Probe, CtrlCDuringTheProbeEndsTheProgramAtOnce) {
    LaunchOptions options = DemoOptions();
    options.keepRawLog = true;
    Demo s(options, Emulation{.answers = false});
    s.term.WaitFor([] { return false; }, 30ms);
    ExpectCtrlCEndsItWithin(s, 50.0);
    EXPECT_EQ(s.term.RawLog().find("Sort Method"), std::string::npos) << "the menu was drawn";
    EXPECT_TRUE(TerminalGivenBack(s));
}

}  // namespace
}  // namespace sortdemo::e2e
