// The pty harness against ordinary programs and writers: what it shows must
// be what a terminal would show, and what it reports must be what the kernel
// did.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "tests/support/pty_terminal.h"
#include "tests/support/threaded_terminal.h"

namespace sortdemo::pty {
namespace {

using namespace std::chrono_literals;

// /bin/sh -c script on an xterm-256color terminal.
LaunchOptions Shell(const std::string& script) {
    LaunchOptions options;
    options.args = {"-c", script};
    // The tput calls in the alternate-screen test look up their sequences under this TERM. A test
    // that assigns options.env afterwards replaces both entries, not just the one it names.
    options.env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
    return options;
}

// Meant for /bin/sleep run directly: with no shell in between, the wait status is that of the
// process the signal hit. Ten seconds outlasts the steps of a test, so an earlier end comes from
// what the test did.
LaunchOptions Sleep10(bool job_control = false) {
    LaunchOptions options;
    options.args = {"10"};
    options.jobControl = job_control;
    return options;
}

TEST(PtyTerminal, ReadsColoursAsPaletteIndexes) {
    struct Case {
        std::string sgr;
        int fg;
        bool bold;
    };
    // Codes 30 to 37 give indexes 0 to 7 and 90 to 97 give 8 to 15, so 97 is 8 + 7 = 15. Bold must
    // not brighten the colour: 1;32 stays 2 and does not become 10. A direct RGB colour has no
    // index and reads as RgbColour.
    const std::vector<Case> cases = {
        {"31", 1, false}, {"97", 15, false}, {"38;5;200", 200, false}, {"1;32", 2, true}, {"38;2;1;2;3", RgbColour, false},
    };
    for (const auto& c : cases) {
        PtyTerminal term;
        // The doubled backslashes leave \033 for the shell's printf to turn into ESC. Only "ab" is
        // coloured; "c" follows the reset, so column 3 shows whether the attributes were dropped.
        term.Start("/bin/sh", Shell("printf '\\033[" + c.sgr + "mab\\033[0mc'"));
        ASSERT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0") << c.sgr;
        EXPECT_EQ(term.RowText(1), "abc") << c.sgr;
        for (int col : {1, 2}) {
            EXPECT_EQ(term.Cell(col, 1).fg, c.fg) << c.sgr;
            EXPECT_EQ(term.Cell(col, 1).bold, c.bold) << c.sgr;
        }
        EXPECT_EQ(term.Cell(3, 1).fg, DefaultColour) << c.sgr;
        EXPECT_FALSE(term.Cell(3, 1).bold) << c.sgr;
    }
}

TEST(PtyTerminal, DecodesUtf8AndCountsTheBytes) {
    PtyTerminal term;
    // Three characters of three bytes each and the four bytes of " x  " make 13 bytes but only
    // seven columns. The row's text is compared without its trailing blanks.
    term.Start("/bin/sh", Shell("printf '\\342\\225\\224\\342\\225\\220\\342\\230\\273 x  '"));
    ASSERT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0");
    EXPECT_EQ(term.RowText(1), "╔═☻ x");
    EXPECT_EQ(term.Cell(3, 1).text, "☻");
    EXPECT_EQ(term.Cell(4, 1).text, " ");
    EXPECT_EQ(term.BytesReceived(), 13u);
}

TEST(PtyTerminal, KeepsTheRawBytesAndTheScrollback) {
    PtyTerminal term(80, 10);
    LaunchOptions options = Shell("seq 1 12");
    options.keepRawLog = true;
    term.Start("/bin/sh", options);
    ASSERT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0");
    // Twelve lines and the newline after the last scroll three rows off a
    // ten-row screen; the line discipline turns each NL into CR NL.
    EXPECT_EQ(term.Scrollback(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(term.RowText(1), "4");
    EXPECT_EQ(term.RowText(9), "12");
    EXPECT_EQ(term.RawLog().substr(0, 6), "1\r\n2\r\n");
    // Both sides count bytes after the line discipline: seq writes 27 bytes and twelve CRs are
    // added, which makes 39.
    EXPECT_EQ(term.BytesReceived(), term.RawLog().size());
}

TEST(PtyTerminal, TracksTheAlternateScreenAndTheCursor) {
    PtyTerminal term;
    term.Start("/bin/sh", Shell("printf main; tput smcup; tput civis; printf alt; read x; tput cnorm; tput rmcup"));
    // The switch keeps the cursor where it was, after "main".
    ASSERT_TRUE(term.WaitFor([&] { return term.RowText(1) == "    alt" && !term.IsCursorVisible(); }))
        << term.ScreenText();
    EXPECT_TRUE(term.IsAltScreen());
    // "main" fills columns 1 to 4 and "alt" 5 to 7, which leaves the cursor at 8.
    EXPECT_EQ(term.CursorColumn(), 8);
    EXPECT_EQ(term.CursorRow(), 1);

    // The script sits in `read x` until now, which holds the alternate screen still for the checks
    // above. The cooked terminal turns this CR into the NL that ends the read.
    term.Send("\r");
    ASSERT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0");
    EXPECT_FALSE(term.IsAltScreen());
    EXPECT_TRUE(term.IsCursorVisible());
    EXPECT_EQ(term.RowText(1), "main");
}

TEST(PtyTerminal, AnswersTheProgramsQueries) {
    PtyTerminal term;
    // A cursor position report comes back as ESC [ row ; col R.
    term.Start("/bin/sh", Shell("stty -echo -icanon min 6 time 10; printf 'ab\\033[6n'; r=$(dd bs=1 count=6 2>/dev/null); "
                                "stty sane; printf '\\ngot %s' \"${r#?}\""));
    ASSERT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0");
    // The reply ESC [ 1 ; 3 R is six bytes, hence min 6 and count=6, and it has no newline, hence
    // -icanon. Dropping the ESC with ${r#?} makes the rest print as plain text.
    EXPECT_EQ(term.RowText(2), "got [1;3R");
}

TEST(PtyTerminal, StartsCookedAndReadsTheModesBack) {
    PtyTerminal term;
    const termios before = term.SlaveModes();
    EXPECT_EQ(DiffModes(SaneModes(), before), "");
    term.Start("/bin/sh", Shell("stty size; stty -echo"));
    ASSERT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 0");
    EXPECT_EQ(term.RowText(1), "50 80");
    const termios after = term.SlaveModes();
    EXPECT_EQ(after.c_lflag & ECHO, 0u);
    // With ECHO put back the flags equal the old ones, so stty changed no other local mode.
    EXPECT_EQ(after.c_lflag | ECHO, before.c_lflag);
    EXPECT_EQ(DiffModes(before, after).substr(0, 7), "c_lflag") << DiffModes(before, after);
}

TEST(PtyTerminal, ResizeSignalsTheForegroundGroup) {
    PtyTerminal term;
    term.Start("/bin/sh", Shell("trap 'stty size' WINCH; echo ready; while :; do sleep 0.02; done"));
    // "ready" is printed after the trap is set. A resize before that could be lost, since SIGWINCH
    // is ignored by default.
    ASSERT_TRUE(term.WaitForRow(1, "ready"));
    term.Resize(100, 40);
    // Resize takes columns first, stty size prints rows first. The shell runs its trap only
    // between commands, so the short sleeps keep the answer prompt.
    EXPECT_TRUE(term.WaitForRow(2, "40 100")) << term.ScreenText();
    EXPECT_EQ(term.Columns(), 100);
}

TEST(PtyTerminal, KeyboardSignalsAndHangUpEndTheProgram) {
    struct Case {
        std::string name;
        std::function<void(PtyTerminal&)> act;
        std::string end;
    };
    // The first two are typed bytes that the line discipline turns into signals, the third makes
    // the kernel send SIGHUP when the master closes, and the last bypasses the terminal.
    const std::vector<Case> cases = {
        {"Ctrl-C", [](PtyTerminal& t) { t.Send("\x03"); }, "killed by SIGINT"},
        {"Ctrl-\\", [](PtyTerminal& t) { t.Send("\x1c"); }, "killed by SIGQUIT"},
        {"hang-up", [](PtyTerminal& t) { t.CloseMaster(); }, "killed by SIGHUP"},
        {"signal", [](PtyTerminal& t) { t.Signal(SIGTERM); }, "killed by SIGTERM"},
    };
    for (const auto& c : cases) {
        PtyTerminal term;
        term.Start("/bin/sleep", Sleep10());
        // Shows that sleep was still alive before the act, so the end seen below is the act's
        // doing.
        EXPECT_EQ(DescribeWaitStatus(term.WaitForExit(50ms)), "still running") << c.name;
        c.act(term);
        EXPECT_EQ(DescribeWaitStatus(term.WaitForExit()), c.end) << c.name;
    }
}

TEST(PtyTerminal, JobControlStopsAndContinuesTheProgram) {
    PtyTerminal term;
    term.Start("/bin/sleep", Sleep10(true));
    term.Send("\x1a");
    // Ctrl-Z takes effect asynchronously. Continuing before the stop has happened could leave the
    // program stopped afterwards, or never stopped at all.
    ASSERT_TRUE(term.WaitForStop());
    term.Continue();
    // Back in the foreground: the keyboard reaches it again.
    term.Send("\x03");
    EXPECT_EQ(DescribeWaitStatus(term.WaitForExit()), "killed by SIGINT");
}

TEST(PtyTerminal, StartsWithoutTheTerminalAndWithAChangedEnvironment) {
    PtyTerminal term;
    // ${TERM-unset} gives "unset" only when the variable is absent, not when it is empty, so it
    // tells removal from blanking.
    LaunchOptions options = Shell("[ -t 0 ] || echo \"no tty, TERM=${TERM-unset} FOO=$FOO\" >&2; exit 3");
    options.env = {{"TERM", std::nullopt}, {"FOO", "bar"}};
    options.stdinFromDevNull = true;
    options.stderrToPipe = true;
    term.Start("/bin/sh", options);
    EXPECT_EQ(DescribeWaitStatus(term.WaitForExit()), "exited with 3");
    // The newline stays a bare NL because a pipe has no line discipline.
    EXPECT_EQ(term.StderrText(), "no tty, TERM=unset FOO=bar\n");
    EXPECT_EQ(term.BytesReceived(), 0u);
}

// The benchmarks' terminal: the writer's bytes are counted as the reader
// thread takes them in, the quiet wait returns only after all of them, the
// line discipline's additions are counted too, and keys reach the slave.
TEST(ThreadedTerminal, TakesInWhatTheWriterSentAndTypesKeys) {
    ThreadedTerminal term(20, 5);
    const std::string_view bytes = "\x1b[2;3H\x1b[31mab\x1b[0m\u263b\n";
    ASSERT_EQ(write(term.Slave(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    term.WaitUntilTakenIn(bytes.size(), 50ms);
    // The newline went out as CR LF.
    EXPECT_EQ(term.Consumed(), bytes.size() + 1);
    EXPECT_EQ(term.RowText(2), "  ab☻");
    EXPECT_EQ(term.Cell(3, 2).fg, 1);
    EXPECT_EQ(term.Cell(5, 2).text, "☻");
    EXPECT_EQ(term.Cell(5, 2).fg, DefaultColour);

    term.Type("x\r");
    char typed[8] = {};
    // The slave is cooked, so read() returns once the line is complete, with CR already turned
    // into NL. The zeroed buffer ends the string after those two bytes.
    ASSERT_EQ(read(term.Slave(), typed, sizeof typed), 2);
    EXPECT_EQ(std::string(typed), "x\n");
}

}  // namespace
}  // namespace sortdemo::pty
