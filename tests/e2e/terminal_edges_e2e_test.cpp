// The built program at the terminal's edges: the cursor's colour while it
// runs and after, on every kind of terminal and every way out; the exit
// screen on a window given its size back; and the message of a window one
// row short inside tmux or GNU screen, with tmux asked (a stand-in for it on
// $PATH, and the real one).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

const std::string Grey = "rgb:aa/aa/aa";

// --- The cursor's colour ------------------------------------------------------

struct CursorKind {
    std::string name;
    std::string term;
    Emulation emulation;
    bool turns_grey;
};

// Entries with Cs and Cr (xterm-256color) and without (screen-256color),
// against terminals that say both colours, only their text's, or neither.
const std::vector<CursorKind> CursorKinds = {
    {"Cs and Cr, says both (xterm)", "xterm-256color", {.colourAnswers = Emulation::ColourAnswers::TextAndCursor}, true},
    {"Cs and Cr, says neither (tmux)", "xterm-256color", {.colourAnswers = Emulation::ColourAnswers::None}, true},
    {"no Cs, says its text's, ignores OSC 112 (mlterm)", "screen-256color",
     {.colourAnswers = Emulation::ColourAnswers::TextOnly, .resetsCursorColour = false}, true},
    {"no Cs, says neither, ignores OSC 112 (GNU screen)", "screen-256color",
     {.colourAnswers = Emulation::ColourAnswers::None, .resetsCursorColour = false}, false},
};

struct CursorWay {
    std::string name;
    std::function<void(Demo&, const CursorKind&)> leave;
    std::string status;
};

// The cursor has the terminal's own colour again: none set, or the one the
// terminal had.
AssertionResult OwnCursorColour(const PtyTerminal& term) {
    const std::string now = term.CursorColour();
    if (now.empty() || now == term.OwnCursorColour()) return AssertionSuccess();
    return AssertionFailure() << "the cursor is " << now << ", not the terminal's " << term.OwnCursorColour();
}

const std::vector<CursorWay> CursorWays = {
    {"0 at the menu", [](Demo& s, const CursorKind&) { s.term.Send("0\r"); }, "exited with 0"},
    {"SIGTERM mid-sort",
     [](Demo& s, const CursorKind&) {
         ASSERT_TRUE(StartSort(s.term, 1));
         s.term.Signal(SIGTERM);
     },
     "killed by SIGTERM"},
    {"Ctrl-Z, then 0",
     [](Demo& s, const CursorKind& kind) {
         s.term.Send("\x1a");
         ASSERT_TRUE(s.term.WaitForStop());
         EXPECT_TRUE(OwnCursorColour(s.term)) << "stopped";
         s.term.Continue();
         ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
         EXPECT_EQ(s.term.CursorColour(), kind.turns_grey ? Grey : "") << "continued";
         s.term.Send("0\r");
     },
     "exited with 0"},
};

// Light grey while the program runs wherever the colour can be given back,
// the terminal's own after, every way out; the colour the terminal said is
// given back alone, with no OSC 112 after it.
TEST(TerminalEdges, TheCursorIsGreyWhereItCanBeGivenBackAndItsOwnAfterEveryWayOut) {
    for (const CursorKind& kind : CursorKinds) {
        for (const CursorWay& way : CursorWays) {
            SCOPED_TRACE(kind.name + ", " + way.name);
            LaunchOptions options = DemoOptions();
            options.env[0] = {"TERM", kind.term};
            options.keepRawLog = true;
            options.jobControl = true;
            Demo s(options, kind.emulation);
            ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
            EXPECT_EQ(s.term.CursorColour(), kind.turns_grey ? Grey : "");
            way.leave(s, kind);
            EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), way.status);
            EXPECT_TRUE(OwnCursorColour(s.term));
            if (kind.emulation.colourAnswers != Emulation::ColourAnswers::None) {
                EXPECT_EQ(s.term.RawLog().find("\x1b]112"), std::string::npos);
            }
        }
    }
}

// The Linux console would show the codes as text: it gets none.
TEST(TerminalEdges, TheLinuxConsoleGetsNoColourCodes) {
    LaunchOptions options = DemoOptions();
    options.env[0] = {"TERM", "linux"};
    options.keepRawLog = true;
    Demo s(options);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_EQ(s.term.RawLog().find("\x1b]1"), std::string::npos);
}

// --- The exit screen on a window given its size back --------------------------

// The first `n` characters of UTF-8 text.
std::string FirstColumns(const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n && at < text.size(); ++i) {
        do ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    }
    return text.substr(0, at);
}

// The exit screen as a window `cols` wide shows it: every row whole or cut
// at the edge, none wrapped onto the next, nothing after the farewell.
AssertionResult ExitScreenFits(const PtyTerminal& term, int cols) {
    std::vector<std::string> rows;
    for (const std::string& row : ExitRows()) rows.push_back(FirstColumns(row, cols));
    if (AssertionResult read = RowsRead(term, 1, rows); !read) return read;
    if (const int row = FirstNonEmptyRow(term, static_cast<int>(rows.size()) + 1, term.Rows()))
        return AssertionFailure() << "row " << row << " reads '" << term.RowText(row) << "'; the screen:\n"
                                  << term.ScreenText();
    return AssertionSuccess();
}

// A terminal that grows the window as asked at once and gives it its size
// back as soon as asked (xterm with window operations allowed): the exit
// screen, 71 columns wide, is cut to the 70 columns the window has again.
TEST(TerminalEdges, TheExitScreenFitsTheWindowGivenItsSizeBackAtOnce) {
    PtyTerminal term(70, 40, Emulation{.followsSizeRequests = true});
    term.Start(SORTDEMO_BINARY, DemoOptions());
    ASSERT_TRUE(RowReads(term, 16, MenuPrompt));
    EXPECT_EQ(term.Columns(), 80);
    term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0");
    EXPECT_EQ(term.Columns(), 70);
    EXPECT_EQ(term.Rows(), 40);
    EXPECT_TRUE(ExitScreenFits(term, 70));
}

// A terminal that resizes a moment after it is asked (a VTE terminal, which
// would reflow what was drawn at the old width): the exit screen comes only
// once the window has its size back.
TEST(TerminalEdges, TheExitScreenWaitsForTheWindowToHaveItsSizeBack) {
    static const std::regex request("\x1b\\[8;(\\d+);(\\d+)t");
    PtyTerminal term(70, 40);
    LaunchOptions options = DemoOptions();
    options.keepRawLog = true;
    term.Start(SORTDEMO_BINARY, options);
    std::size_t followed = 0, resized_at = 0;
    // Acts on each request 100 ms after it is seen.
    const auto follow = [&] {
        const std::string& log = term.RawLog();
        std::smatch m;
        const std::string rest = log.substr(followed);
        if (!std::regex_search(rest, m, request)) return;
        std::this_thread::sleep_for(100ms);
        term.Resize(std::stoi(m[2]), std::stoi(m[1]));
        followed += static_cast<std::size_t>(m.position(0) + m.length(0));
        resized_at = term.RawLog().size();
    };
    ASSERT_TRUE(term.WaitFor([&] {
        follow();
        return term.RowText(16) == MenuPrompt;
    })) << term.ScreenText();
    term.Send("0\r");
    ASSERT_TRUE(term.WaitFor([&] {
        follow();
        return term.Columns() == 70 && term.RowText(8) == FirstColumns(Ended, 70);
    })) << term.ScreenText();
    EXPECT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0");
    EXPECT_GE(term.RawLog().rfind("Program Ended"), resized_at) << "the exit screen was drawn before the resize";
    EXPECT_TRUE(ExitScreenFits(term, 70));
}

// --- The message of a window one row short --------------------------------------

// A tmux stand-in on $PATH: it answers display-message -p with the
// program's terminal, $FAKE_TMUX as the status and a 23-row pane and
// window, or with $FAKE_TTY as the terminal; `hang` never answers.  It
// writes its process id into $FAKE_TMUX_PID.
class FakeTmux {
public:
    FakeTmux() {
        char dir_template[] = "/tmp/sortdemo-tmux-XXXXXX";
        dir_ = mkdtemp(dir_template);
        std::ofstream(dir_ + "/tmux") << "#!/bin/sh\n"
                                         "echo $$ > \"$FAKE_TMUX_PID\"\n"
                                         "[ \"$1 $2\" = \"display-message -p\" ] || exit 1\n"
                                         "[ \"$FAKE_TMUX\" = hang ] && exec sleep 30\n"
                                         "echo \"${FAKE_TTY:-$(readlink /proc/$PPID/fd/1)} $FAKE_TMUX 23 23\"\n";
        chmod((dir_ + "/tmux").c_str(), 0755);
    }
    ~FakeTmux() { std::filesystem::remove_all(dir_); }
    std::string Path() const { return dir_ + ":" + std::getenv("PATH"); }
    std::string PidFile() const { return dir_ + "/pid"; }
    pid_t Pid() const {
        int pid = 0;
        std::ifstream(PidFile()) >> pid;
        return pid;
    }

private:
    std::string dir_;
};

const std::vector<std::string> TmuxRows = {
    "", "tmux's status line takes a row: turn it off with `tmux set status off`,", "or make the window 25 rows."};
const std::vector<std::string> ScreenRows = {
    "", "GNU screen's hard status line or caption may take a row: turn it off with",
    "Ctrl-A :hardstatus ignore (or Ctrl-A :caption splitonly for the caption),", "or make the window 25 rows."};

// The message of an 80x23 window names tmux's status line only where tmux
// says it is on for the program's own terminal; GNU screen's lines where
// tmux is not what the program runs in; and tmux that does not answer is
// not waited for.
TEST(TerminalEdges, TheOneRowShortMessageNamesWhatTakesTheRow) {
    struct Case {
        std::string name;
        bool tmux, screen;
        std::string fake, fake_tty;
        std::vector<std::string> more;
    };
    const std::vector<Case> cases = {
        {"tmux, status on", true, false, "on", "", TmuxRows},
        {"tmux, status off, a 23-row window", true, false, "off", "", {}},
        {"tmux that never answers", true, false, "hang", "", {}},
        {"GNU screen inside tmux", true, true, "on", "/dev/pts/9999", ScreenRows},
        {"GNU screen", false, true, "on", "", ScreenRows},
        {"neither", false, false, "on", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeTmux fake;
        LaunchOptions options = DemoOptions();
        options.env.push_back({"PATH", fake.Path()});
        // A process that is not tmux: the stand-in on $PATH is run.
        options.env.push_back({"TMUX", c.tmux ? std::optional<std::string>("/tmp/none,999999999,0") : std::nullopt});
        options.env.push_back({"STY", c.screen ? std::optional<std::string>("1234.pts-0.host") : std::nullopt});
        options.env.push_back({"FAKE_TMUX", c.fake});
        options.env.push_back({"FAKE_TMUX_PID", fake.PidFile()});
        options.env.push_back({"FAKE_TTY", c.fake_tty.empty() ? std::nullopt : std::optional<std::string>(c.fake_tty)});
        PtyTerminal term(80, 23);
        term.Start(SORTDEMO_BINARY, options);
        std::vector<std::string> rows = TooSmallRows(80, 23);
        rows.insert(rows.end(), c.more.begin(), c.more.end());
        const int after = static_cast<int>(rows.size()) + 1;
        EXPECT_TRUE(term.WaitFor([&] { return RowsRead(term, 1, rows) && FirstNonEmptyRow(term, after, 23) == 0; },
                                 3s))
            << term.ScreenText();
        // A tmux that never answered is gone.
        if (c.fake == "hang") {
            ASSERT_GT(fake.Pid(), 0);
            EXPECT_NE(kill(fake.Pid(), 0), 0) << "the stand-in still runs";
        }
        term.Send("\x03");
        EXPECT_EQ(DescribeWaitStatus(term.WaitForExit()), "killed by SIGINT");
    }
}

// Stops the tmux server on `socket` when it goes, however the test ended.
class TmuxServer {
public:
    TmuxServer(std::string tmux, std::string socket) : tmux_(std::move(tmux)), socket_(std::move(socket)) {}
    ~TmuxServer() {
        if (const pid_t pid = fork(); pid == 0) {
            execl(tmux_.c_str(), "tmux", "-S", socket_.c_str(), "kill-server", static_cast<char*>(nullptr));
            _exit(127);
        } else if (pid > 0) {
            waitpid(pid, nullptr, 0);
        }
    }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

private:
    std::string tmux_, socket_;
};

// The real tmux in a window of 80 columns by 24 rows with its status line
// on, or 23 rows with it off: the program's pane is 23 rows either way, a
// row short of the 24 the chart at half height needs.
TEST(TerminalEdges, InsideRealTmuxTheMessageFollowsTheStatusLine) {
    const std::string tmux = "/usr/bin/tmux";
    ASSERT_EQ(access(tmux.c_str(), X_OK), 0) << "tmux is not installed";
    for (const bool status_on : {true, false}) {
        SCOPED_TRACE(status_on ? "status on" : "status off");
        const FakeTmux dir;  // for its folder
        const std::string socket = dir.PidFile() + ".sock", conf = dir.PidFile() + ".conf";
        std::ofstream(conf) << "set -g default-terminal tmux-256color\nset -g status " << (status_on ? "on" : "off")
                            << "\n";
        const TmuxServer server(tmux, socket);
        PtyTerminal term(80, status_on ? 24 : 23);
        LaunchOptions options = DemoOptions();
        options.args = {"-S", socket, "-f", conf, "new-session", std::string(SORTDEMO_BINARY) + " --seed 1"};
        term.Start(tmux, options);
        std::vector<std::string> rows = TooSmallRows(80, 23);
        if (status_on) rows.insert(rows.end(), TmuxRows.begin(), TmuxRows.end());
        const int after = static_cast<int>(rows.size()) + 1;
        EXPECT_TRUE(term.WaitFor([&] { return RowsRead(term, 1, rows) && FirstNonEmptyRow(term, after, 23) == 0; }))
            << term.ScreenText();
        // The advice works: with the status line off, the pane has 24 rows.
        if (status_on) {
            term.Send("\x02:");
            ASSERT_TRUE(term.WaitFor([&] { return term.RowText(24) == ":"; })) << term.ScreenText();
            term.Send("set status off\r");
            EXPECT_TRUE(RowReads(term, 16, MenuPrompt));
        }
        term.Send("\x03");
        EXPECT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0");
    }
}

}  // namespace
}  // namespace sortdemo::e2e
