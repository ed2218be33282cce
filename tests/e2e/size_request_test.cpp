// The window-size request on a pseudo-terminal read by libvterm: a window
// too small at the start is asked for 80 columns and the rows it needs (24
// on a terminal that takes UTF-8, ESC [ 8 ; 24 ; 80 t; 50 on one that does
// not) and asked for its own size again on every way out and around a
// suspend; a window large enough is never asked.  libvterm ignores the
// request, so the tests play a terminal that honours it by resizing the pty
// whenever one arrives, or one that ignores it by doing nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

struct Size {
    int cols;
    int rows;
};

// The window-size requests among the bytes the program sent, in order.
std::vector<std::string> SizeRequests(const std::string& log) {
    static const std::regex request("\x1b\\[8;(\\d+);(\\d+)t");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), request); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[0]);
    return found;
}

std::string Request(int rows, int cols) {
    return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

// A program on a window of a given size, and a terminal that resizes the
// window as asked if `obliging`.
struct Session {
    PtyTerminal term;
    bool obliging;
    std::size_t followed = 0;  // requests acted on so far

    Session(Size size, bool obliging_terminal, bool job_control = false, const Emulation& emulation = {})
        : term(size.cols, size.rows, emulation), obliging(obliging_terminal) {
        LaunchOptions options = DemoOptions();
        options.keepRawLog = true;
        options.jobControl = job_control;
        term.Start(SORTDEMO_BINARY, options);
    }

    std::vector<std::string> Requests() const { return SizeRequests(term.RawLog()); }

    // Acts on the requests that came since the last look.
    void Follow() {
        static const std::regex numbers("\x1b\\[8;(\\d+);(\\d+)t");
        const std::vector<std::string> requests = Requests();
        for (; followed < requests.size(); ++followed) {
            std::smatch m;
            if (obliging && std::regex_match(requests[followed], m, numbers))
                term.Resize(std::stoi(m[2]), std::stoi(m[1]));
        }
    }

    bool WaitFor(const std::function<bool()>& done, Millis timeout = 5s) {
        return term.WaitFor(
            [&] {
                Follow();
                return done();
            },
            timeout);
    }
    bool WaitForMenu() {
        return WaitFor([&] { return term.RowText(16) == MenuPrompt; });
    }
};

// Every way out, from the menu of a program that asked for 80x24.
struct WayOut {
    const char* name;
    std::function<void(Session&)> leave;
    const char* status;
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

const WayOut WaysOut[] = {
    {"Quit", [](Session& s) { s.term.Send("0\r"); }, "exited with 0"},
    {"EndOfInput", [](Session& s) { s.term.Send("\x04"); }, "exited with 0"},
    {"CtrlC", [](Session& s) { s.term.Send("\x03"); }, "killed by SIGINT"},
    {"Sigterm", [](Session& s) { s.term.Signal(SIGTERM); }, "killed by SIGTERM"},
    {"Sighup", [](Session& s) { s.term.Signal(SIGHUP); }, "killed by SIGHUP"},
};

class SizeRequestWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(SizeRequestWayOut, AsksForWhatItNeedsAtTheStartAndForTheSizeItFoundOnTheWayOut) {
    Session s(Size{71, 22}, /*obliging=*/true);
    ASSERT_TRUE(s.WaitForMenu()) << s.term.ScreenText();
    EXPECT_EQ(s.Requests(), std::vector<std::string>{Request(24, 80)});
    EXPECT_EQ(s.term.RowText(1), Top) << "the whole menu on the grown window";

    GetParam().leave(s);
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), GetParam().status);
    s.Follow();
    EXPECT_EQ(s.Requests(), (std::vector<std::string>{Request(24, 80), Request(22, 71)}));
    EXPECT_EQ(s.term.Columns(), 71);
    EXPECT_EQ(s.term.Rows(), 22);
    EXPECT_FALSE(s.term.IsAltScreen());
}

INSTANTIATE_TEST_SUITE_P(SizeRequest, SizeRequestWayOut, testing::ValuesIn(WaysOut),
                         [](const testing::TestParamInfo<WayOut>& row) { return std::string(row.param.name); });

// Stopped, the program gives the window its size back; continued, it asks
// again, and on leaving gives the size back once more.  A wider window
// keeps its width.
TEST(SizeRequest, GivesTheSizeBackAroundASuspend) {
    Session s(Size{100, 20}, /*obliging=*/true, /*job_control=*/true);
    ASSERT_TRUE(s.WaitForMenu()) << s.term.ScreenText();
    s.term.Send("\x1a");
    ASSERT_TRUE(s.term.WaitForStop()) << DescribeWaitStatus(s.term.WaitForExit(0ms));
    s.Follow();
    EXPECT_EQ(s.Requests(), (std::vector<std::string>{Request(24, 100), Request(20, 100)}));
    EXPECT_EQ(s.term.Columns(), 100);
    EXPECT_EQ(s.term.Rows(), 20);

    s.term.Continue();
    ASSERT_TRUE(s.WaitForMenu()) << s.term.ScreenText();
    EXPECT_EQ(s.Requests().size(), 3u);
    s.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_EQ(s.Requests(), (std::vector<std::string>{Request(24, 100), Request(20, 100), Request(24, 100),
                                                      Request(20, 100)}));
}

// A terminal without UTF-8 cannot draw the chart at half height: its
// window is asked for all 50 rows.
TEST(SizeRequest, ATerminalWithoutUtf8IsAskedFor50Rows) {
    Session s(Size{80, 24}, /*obliging=*/true, /*job_control=*/false, Emulation{.utf8 = false});
    ASSERT_TRUE(s.WaitFor([&] { return s.term.RowText(16).find("Choose a sorting routine") != std::string::npos; }))
        << s.term.ScreenText();
    EXPECT_EQ(s.Requests(), std::vector<std::string>{Request(50, 80)});
    s.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    s.Follow();
    EXPECT_EQ(s.term.Rows(), 24);
}

// A terminal that ignores the request: after a moment the message of a
// window too small, as without the request; the size is still asked back.
TEST(SizeRequest, IgnoredRequestLeavesTheTooSmallMessage) {
    Session s(Size{71, 22}, /*obliging=*/false);
    ASSERT_TRUE(ShowsTooSmall(s.term, 71, 22));
    EXPECT_EQ(s.Requests(), std::vector<std::string>{Request(24, 80)});
    // Grown by hand, the window shows the menu.
    s.term.Resize(80, 24);
    ASSERT_TRUE(s.WaitForMenu()) << s.term.ScreenText();
    s.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_EQ(s.Requests(), (std::vector<std::string>{Request(24, 80), Request(22, 71)}));
}

// Large enough: no request at the start, around a suspend or on the way out.
TEST(SizeRequest, NeverAsksAWindowLargeEnough) {
    for (const Size size : {Size{80, 24}, Size{80, 50}, Size{132, 60}}) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
        Session s(size, /*obliging=*/true, /*job_control=*/true);
        ASSERT_TRUE(s.WaitForMenu()) << s.term.ScreenText();
        s.term.Send("\x1a");
        ASSERT_TRUE(s.term.WaitForStop());
        s.term.Continue();
        ASSERT_TRUE(s.WaitForMenu()) << s.term.ScreenText();
        s.term.Send("0\r");
        EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
        EXPECT_EQ(s.Requests(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace sortdemo::e2e
