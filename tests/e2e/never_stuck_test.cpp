// The built program where things go wrong around it: a terminal that stops
// taking output, a sound server that never answers, signals it has no use
// for, a terminal that hangs up unheard, a flood of keys, Ctrl-C before the
// screen is taken.  Every wait ends, by its bound or by an ending signal,
// and the terminal is given back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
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
