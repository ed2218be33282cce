// What the program sends its terminal and holds while it runs: the start,
// which switches to the alternate screen once and leaves no scroll region;
// windows of any size, however large; standard error closed; and no pipe
// but the signals' own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

std::size_t Count(const std::string& log, const std::string& bytes) {
    std::size_t n = 0;
    for (std::size_t at = log.find(bytes); at != std::string::npos; at = log.find(bytes, at + bytes.size())) ++n;
    return n;
}

// Whether the scroll region is left smaller than the screen: the last
// ESC [ t ; b r has no ESC [ r after it.
bool RegionLeftSet(const std::string& log) {
    bool set = false;
    const std::regex region("\x1b\\[([0-9;]*)r");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), region); it != std::sregex_iterator(); ++it)
        set = !(*it)[1].str().empty();
    return set;
}

// Where each of the program's descriptors leads, as /proc shows it.
std::vector<std::string> OpenDescriptors(pid_t pid) {
    std::vector<std::string> targets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        targets.push_back(std::filesystem::read_symlink(entry.path(), error).string());
    return targets;
}

// The pipes the program holds that it did not inherit from the test.
int OwnPipes(pid_t pid) {
    const std::vector<std::string> inherited = OpenDescriptors(getpid());
    int pipes = 0;
    for (const std::string& target : OpenDescriptors(pid))
        if (target.rfind("pipe:", 0) == 0 && std::find(inherited.begin(), inherited.end(), target) == inherited.end())
            ++pipes;
    return pipes;
}

// The most memory the program has held, in kB, as /proc says (VmHWM).
long PeakMemoryKb(pid_t pid) { return std::stol(ProcStatusField(pid, "VmHWM:")); }

// Before the menu the terminal hears one switch to the alternate screen,
// and a scroll region (the probe's, an exchange's) is always the whole
// screen again after it; by the end it has heard one switch back, a sort's
// scrolls have been ended too, and xterm's title stack is popped as often
// as it was pushed, so it is left as found.
TEST(ScreenOutput, TheStartSaysOnlyWhatItMeansAndTheTitleStackIsLeftAsFound) {
    LaunchOptions options = DemoOptions();
    options.keepRawLog = true;
    Demo demo(options);
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    const std::string start = demo.term.RawLog();
    EXPECT_EQ(Count(start, "\x1b[?1049h"), 1u);
    EXPECT_EQ(Count(start, "\x1b[?1049l"), 0u);
    EXPECT_FALSE(RegionLeftSet(start)) << "a scroll region was left set";

    demo.term.Send("1\r");
    ASSERT_TRUE(SortCompleted(demo.term));
    demo.term.Send("\r0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(demo));
    const std::string& log = demo.term.RawLog();
    EXPECT_EQ(Count(log, "\x1b[?1049h"), 1u);
    EXPECT_EQ(Count(log, "\x1b[?1049l"), 1u);
    EXPECT_GT(Count(log, "\x1bM"), 0u) << "the sort scrolled no exchange";
    EXPECT_FALSE(RegionLeftSet(log));
    EXPECT_EQ(Count(log, "\x1b[22;0;0t"), Count(log, "\x1b[23;0;0t")) << "title stack pushes and pops";
}

// While the program runs it holds no pipe but the two ends of the one that
// wakes it for a signal: the screen goes straight to the terminal.
TEST(ScreenOutput, NoPipeIsOpenButTheSignalsWakePipe) {
    Demo demo;
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    EXPECT_EQ(OwnPipes(demo.term.Pid()), 2);
    ASSERT_TRUE(StartSort(demo.term, 1));
    EXPECT_EQ(OwnPipes(demo.term.Pid()), 2);
    demo.term.Send("\x1b");
    ASSERT_TRUE(QuitAtMenu(demo.term));
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
}

// Whatever size the window says it is, the program keeps its one 80x50
// screen in the top left corner, and little memory: a window of 800x800 on
// a terminal that cannot erase in black (tmux-256color has no bce) gets
// its screen without the program waiting on itself, and windows too large
// for any terminal get it as well.  Ctrl-C ends the program at once in
// each.
TEST(ScreenOutput, AWindowOfAnySizeGetsOneScreenInLittleMemory) {
    struct Case {
        int cols, rows;
        bool emulated;  // the whole window on the emulated screen, or its top left 80x50
        const char* term;
    };
    const Case cases[] = {
        {800, 800, true, "tmux-256color"}, {32768, 50, false, "xterm-256color"},
        {80, 32768, false, "tmux-256color"}, {30000, 30000, false, "xterm-256color"},
        {65535, 65535, false, "tmux-256color"},
    };
    const auto run = [](const Case& c) {
        PtyTerminal term(c.emulated ? c.cols : 80, c.emulated ? c.rows : 50);
        if (!c.emulated) term.ReportWindowSize(c.cols, c.rows);
        LaunchOptions options = DemoOptions();
        options.env[0] = {"TERM", c.term};
        const termios before = term.SlaveModes();
        term.Start(SORTDEMO_BINARY, options);
        ASSERT_TRUE(RowReads(term, 16, MenuPrompt));
        EXPECT_TRUE(RowsRead(term, 1, MenuRows()));
        EXPECT_EQ(FirstNonEmptyRow(term, 17, 50), 0) << term.ScreenText();
        term.Send("1\r");
        ASSERT_TRUE(SortCompleted(term));
        EXPECT_TRUE(ReadChart(term).has_value()) << term.ScreenText();
        const long peak_kb = PeakMemoryKb(term.Pid());
        EXPECT_GT(peak_kb, 0);
        EXPECT_LT(peak_kb, 64 * 1024) << "kB at most";
        term.Send("\x03");
        EXPECT_EQ(DescribeWaitStatus(term.WaitForExit(2000ms)), "killed by SIGINT");
        EXPECT_FALSE(term.IsAltScreen());
        EXPECT_EQ(DiffModes(before, term.SlaveModes()), "");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " " + c.term);
        run(c);
    }
}

// `sortdemo 2>&-`: what the program opens itself is never taken for
// standard error, which is /dev/null while it runs; the screen shows as
// ever.
TEST(ScreenOutput, WithStandardErrorClosedTheScreenShows) {
    LaunchOptions options = DemoOptions();
    options.stderrClosed = true;
    Demo demo(options);
    ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
    EXPECT_TRUE(RowsRead(demo.term, 1, MenuRows()));
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(demo.term.Pid()) + "/fd/2").string(),
              "/dev/null");
    demo.term.Send("1\r");
    ASSERT_TRUE(SortCompleted(demo.term));
    demo.term.Send("\r0\r");
    EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(demo));
    EXPECT_TRUE(RowsRead(demo.term, 1, ExitRows()));
}

}  // namespace
}  // namespace sortdemo::e2e
