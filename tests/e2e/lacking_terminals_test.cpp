// The program on terminals that claim xterm-256color and do less: an
// emulator without REP, or one that repeats ASCII only, behind the
// capability filter; and tmux 3.3a with TERM=xterm-256color inside, which
// repeats no UTF-8 glyph.  The menu reads row for row, and after a sort
// every bar is whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using pty::Lack;
using pty::LackName;

TEST(LackingTerminals, WithoutRepTheMenuAndEveryBarAreWhole) {
    for (const Lack lack : {Lack::Rep, Lack::RepOfNonAscii}) {
        SCOPED_TRACE(LackName(lack));
        Demo demo(DemoOptions(), Emulation{.lacks = lack});
        ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
        EXPECT_TRUE(RowsRead(demo.term, 1, MenuRows())) << demo.term.ScreenText();
        demo.term.Send("1\r");
        ASSERT_TRUE(SortCompleted(demo.term)) << demo.term.ScreenText();
        const std::optional<Chart> chart = ReadChart(demo.term);
        ASSERT_TRUE(chart.has_value()) << demo.term.ScreenText();
        EXPECT_TRUE(SortedByLength(*chart));
        // Order alone would also hold for a chart with bars lost or cut short, so the bars are
        // compared with those the seed gives too.
        EXPECT_TRUE(ShowsBarsOf(SeedCharts(KnownSeed, 1)[0], *chart)) << Describe(*chart);
        demo.term.Send("\r");
        ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
        EXPECT_TRUE(QuitAtMenu(demo.term));
    }
}

// tmux on a server of the test's own, its pane 80x50 with the status line
// off, read with capture-pane.
class Tmux {
public:
    // The process id keeps test processes running at once on separate servers; two objects in one
    // process would share a server.
    Tmux() : socket_("sortdemo-test-" + std::to_string(getpid())) {}
    // Runs also when an ASSERT leaves the test early, so the server does not outlive it.
    ~Tmux() { Run("kill-server"); }
    // A copy's destructor would kill the server the original still uses.
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // The line goes through the shell, so callers quote for it. Errors are dropped: a failed
    // command shows only as missing output.
    std::string Run(const std::string& args) const {
        const std::string line = "tmux -L " + socket_ + " " + args + " 2>/dev/null";
        std::string out;
        if (FILE* p = popen(line.c_str(), "r")) {
            std::array<char, 4096> buf{};
            std::size_t n = 0;
            while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
            pclose(p);
        }
        return out;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        const std::string text = Run("capture-pane -p -t t");
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            // Without a last newline, end is npos and substr stops at the end of the text.
            std::string row = text.substr(at, end - at);
            // On a blank row npos + 1 wraps to 0 and the whole row is erased; "ab  " keeps 1 + 1 =
            // 2 characters.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return rows;
    }
    // Rows count from 1. It polls 300 times, 20 ms apart, so it gives up after 6 s plus the time
    // the captures take.
    bool WaitForRow(int row, const std::string& text) const {
        for (int i = 0; i < 300; ++i) {
            const std::vector<std::string> rows = Rows();
            if (static_cast<int>(rows.size()) >= row && rows[static_cast<std::size_t>(row - 1)] == text) return true;
            usleep(20000);
        }
        return false;
    }

private:
    std::string socket_;
};

TEST(LackingTerminals, InsideTmuxWithXtermTypeTheMenuAndEveryBarAreWhole) {
    if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    Tmux tmux;
    // The inner quotes make the program and its environment one argument; the shell turns \; into
    // the ; that tmux splits its commands at. TERM is set inside the pane because tmux sets its
    // own there.
    tmux.Run(std::string("-f /dev/null new-session -d -x 80 -y 50 -s t \"env TERM=xterm-256color LANG=C.UTF-8 "
                         "SDL_AUDIODRIVER=dummy ") +
             SORTDEMO_BINARY + " --seed " + KnownSeed + "\" \\; set -g status off");
    ASSERT_TRUE(tmux.WaitForRow(16, MenuPrompt));
    const std::vector<std::string> menu = MenuRows();
    const std::vector<std::string> rows = tmux.Rows();
    for (std::size_t i = 0; i < menu.size(); ++i) EXPECT_EQ(rows.at(i), menu[i]) << "row " << i + 1;
    tmux.Run("send-keys -t t 1 Enter");
    ASSERT_TRUE(tmux.WaitForRow(DoneRow, Done));
    Chart lengths;
    const std::vector<std::string> after = tmux.Rows();
    for (int row = 1; row <= ChartRows; ++row) {
        const std::string& text = after.at(static_cast<std::size_t>(row - 1));
        // Bytes over bytes per glyph, rounded down: with a 3-byte glyph, 30 bytes give 10. A gap
        // or stray character makes the rebuilt row differ.
        const int len = static_cast<int>(text.size() / BarGlyph.size());
        EXPECT_EQ(text, Repeat(BarGlyph, len)) << "row " << row;
        lengths.push_back({len, 0});
    }
    Chart want = SeedCharts(KnownSeed, 1)[0];
    // The capture carries no colours, so both sides have 0 and only lengths count.
    for (ChartBar& bar : want) bar.colour = 0;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(lengths, want) << Describe(lengths);
    tmux.Run("send-keys -t t Enter");
    ASSERT_TRUE(tmux.WaitForRow(16, MenuPrompt));
    tmux.Run("send-keys -t t 0 Enter");
}

}  // namespace
}  // namespace sortdemo::e2e
