// The built program against what a terminal can send that is neither a key
// nor a whole answer: the start of a control string or mouse report that
// never ends, an answer split right after its ESC or finished after the
// program left, a flood of keys before an Esc, and Shift-F3, which looks
// like a cursor position report, typed while the program asks where the
// cursor is.  Nothing of it is held without end, typed, or left in the shell.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

// A cursor position report of where the emulated terminal has the cursor.
std::string CursorReport(const PtyTerminal& term, bool extended = false, bool page = false) {
    return std::string("\x1b[") + (extended ? "?" : "") + std::to_string(term.CursorRow()) + ";" +
           std::to_string(term.CursorColumn()) + (page ? ";1" : "") + "R";
}

// The same where the cursor was when the program asked, `asked` bytes into
// its output: a terminal answers its questions in order, each from where
// the bytes before it put the cursor.
std::string CursorReportAt(const PtyTerminal& term, std::size_t asked, const Emulation& emulation,
                           bool extended = false, bool page = false) {
    Emulation quiet = emulation;
    quiet.answers = false;
    pty::VtermScreen then(term.Columns(), term.Rows(), [](const char*, std::size_t) {}, quiet);
    then.Feed(term.RawLog().data(), std::min(asked, term.RawLog().size()));
    return std::string("\x1b[") + (extended ? "?" : "") + std::to_string(then.CursorRow()) + ";" +
           std::to_string(then.CursorColumn()) + (page ? ";1" : "") + "R";
}

// Pumps the program's output until one of `queries` is written after
// `searched` (which moves past it); returns which, or nothing in time.
std::optional<std::string> NextQuery(PtyTerminal& term, const std::vector<std::string>& queries,
                                     std::size_t& searched, Millis timeout = 3000ms) {
    std::optional<std::string> found;
    term.WaitFor(
        [&] {
            std::size_t first = std::string::npos;
            for (const std::string& query : queries) {
                const std::size_t at = term.RawLog().find(query, searched);
                if (at < first) {
                    first = at;
                    found = query;
                }
            }
            if (first == std::string::npos) return false;
            searched = first + found->size();
            return true;
        },
        timeout);
    return found;
}

LaunchOptions Logged(LaunchOptions options = DemoOptions()) {
    options.keepRawLog = true;
    return options;
}

// --- A control string or mouse report that never ends ---------------------------

struct Unended {
    std::string name;
    std::string start;
};

void PrintTo(const Unended& c, std::ostream* os) { *os << c.name; }

class UnendedSequence : public testing::TestWithParam<Unended> {};

// At the menu the keys typed after the start are typed as ever, and during
// a sort an Esc after it stops the sort.
TEST_P(UnendedSequence, IsDroppedAndWhatFollowsCounts) {
    const std::string& start = GetParam().start;
    Demo s;
    ASSERT_TRUE(SetDelay(s.term, 20));
    s.term.Send(start);
    Wait(s.term, 100ms);
    s.term.Send("1\r");
    ASSERT_TRUE(ChartShown(s.term)) << "the 1 Enter typed after the start did nothing";
    s.term.Send(start);
    Wait(s.term, 100ms);
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt, 3000ms)) << "the Esc did not stop the sort";
    EXPECT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(s));
}

INSTANTIATE_TEST_SUITE_P(Starts, UnendedSequence,
                         testing::Values(Unended{"Osc", "\x1b]"}, Unended{"OscWithText", "\x1b]0;title"},
                                         Unended{"Dcs", "\x1bP"}, Unended{"Dcs8Bit", "\x90"},
                                         Unended{"Sos8Bit", "\x98"}, Unended{"Osc8Bit", "\x9d"},
                                         Unended{"Pm8Bit", "\x9e"}, Unended{"Apc8Bit", "\x9f"},
                                         Unended{"MouseNoBytes", "\x1b[M"}, Unended{"MouseOneByte", "\x1b[M!"},
                                         Unended{"MouseTwoBytes", "\x1b[M!!"}),
                         [](const testing::TestParamInfo<Unended>& row) { return row.param.name; });

// --- An answer split right after its ESC -----------------------------------------

struct Split {
    std::string name;
    std::string query;
    // The rest of the answer after its ESC, from the screen as it stands.
    std::string (*rest)(const PtyTerminal& term);
};

void PrintTo(const Split& c, std::ostream* os) { *os << c.name; }

class AnswerSplitAfterItsEsc : public testing::TestWithParam<Split> {};

// The terminal (played by the test) sends the ESC of its answer at once and
// the rest 300 ms later, past the probe's deadline: the answer is still an
// answer, nothing of it is typed at the menu, and 0 leaves.
TEST_P(AnswerSplitAfterItsEsc, IsStillAnAnswer) {
    const Split& c = GetParam();
    Demo s(Logged(), Emulation{.answers = false});
    std::size_t searched = 0;
    ASSERT_TRUE(NextQuery(s.term, {c.query}, searched)) << "the program did not ask";
    const std::string rest = c.rest(s.term);
    s.term.Send("\x1b");
    Wait(s.term, 300ms);
    s.term.Send(rest);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    Wait(s.term, 100ms);
    EXPECT_EQ(s.term.RowText(16), MenuPrompt) << "the answer was typed";
    s.term.Send("\x1b" "0\r");  // Esc first, so that 0 is all there is even where the answer was typed
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(s));
    if (c.query.find("12;?") != std::string::npos) {
        EXPECT_NE(s.term.RawLog().find("\x1b]12;" + rest.substr(4)), std::string::npos)
            << "the cursor's colour was not given back as the terminal said it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerSplitAfterItsEsc,
    testing::Values(Split{"CursorPosition", "\x1b[6n",
                          [](const PtyTerminal& term) { return CursorReport(term).substr(1); }},
                    Split{"CursorColour", "\x1b]12;?\x07",
                          [](const PtyTerminal&) { return std::string("]12;rgb:1234/5678/9abc\x07"); }}),
    [](const testing::TestParamInfo<Split>& row) { return row.param.name; });

// --- An answer whose rest comes after the program left -------------------------

// The start of a report comes with the 0 that ends the program, its rest
// 300 ms later: the program waits for it, and the shell gets none of it.
TEST(AnswerTail, ThatComesAsTheProgramLeavesIsNotLeftInTheShell) {
    Demo s;
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("0\r\x1b[50;");
    std::this_thread::sleep_for(300ms);
    s.term.Send("80R");
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(RowReads(s.term, 8, Ended));
    EXPECT_TRUE(TerminalGivenBack(s));
    EXPECT_EQ(s.term.TakeLeftInput(), "");
}

// --- Control strings longer than the decoder's bound -----------------------------------

// A paused sort takes none of a long control string for keys, neither its
// bytes (n is a step) nor its terminator's ESC (Esc stops a sort), and the
// menu after it has nothing of them typed.
TEST(LongControlStrings, AreNoKeys) {
    Demo s;
    ASSERT_TRUE(StartSort(s.term, 20));
    s.term.Send(" c");
    ASSERT_TRUE(RowReads(s.term, PausedRow, PausedLine));
    ASSERT_TRUE(Eventually(s.term, [&] { return !s.term.RowText(48).empty(); }, "the counts"));
    const std::string counts = s.term.RowText(48);
    const std::string n300(300, 'n');
    for (const std::string& string : {"\x1b]" + n300 + "\x07", "\x1b]" + std::string(10000, 'n') + "\x07",
                                      "\x1bP" + std::string(1024, 'n') + "\x1b\\", "\x1b_" + n300 + "\x1b\\"}) {
        SCOPED_TRACE(string.substr(0, 2) + " and " + std::to_string(string.size() - 3) + " bytes");
        s.term.Send(string);
        Wait(s.term, 300ms);
        EXPECT_EQ(s.term.RowText(PausedRow), PausedLine) << "the sort was stopped";
        EXPECT_EQ(s.term.RowText(48), counts) << "steps were made";
    }
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
}

// --- Answers that come late and split -----------------------------------------------

// Every answer 1.2 s after its question and split 60 ms after its ESC, as a
// terminal multiplexer or a slow link may bring it: however late, an answer
// the program waits for is an answer, its ESC no Esc key and its rest never
// typed.  A sort at delay 0 runs on until Esc stops it, paused it stays
// paused through its steps, and the menu has nothing typed.
TEST(LateSplitAnswers, NeitherStopASortNorAreTyped) {
    Demo s;
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.DelayAnswers(1200ms, 60ms);
    s.term.Send("1\r");
    ASSERT_TRUE(ChartShown(s.term));
    Wait(s.term, 2500ms);
    EXPECT_TRUE(ReadChart(s.term)) << "the sort stopped by itself:\n" << s.term.ScreenText();
    // Each step draws, and the program asks again.
    s.term.Send(" ");
    ASSERT_TRUE(RowReads(s.term, PausedRow, PausedLine, 5000ms));
    for (int step = 0; step < 4; ++step) {
        s.term.Send("n");
        Wait(s.term, 300ms);
    }
    Wait(s.term, 1500ms);
    EXPECT_EQ(s.term.RowText(PausedRow), PausedLine) << "the paused sort stopped by itself:\n" << s.term.ScreenText();
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt, 5000ms));
    // The answers still owed come to the menu.
    Wait(s.term, 1500ms);
    EXPECT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
    EXPECT_TRUE(TerminalGivenBack(s));
    EXPECT_EQ(s.term.TakeLeftInput(), "");
}

struct Leaving {
    std::string name;
    void (*event)(PtyTerminal& term);
    std::string status;  // how the program ends, or is stopped
};

void PrintTo(const Leaving& c, std::ostream* os) { *os << c.name; }

class OwedAnswers : public testing::TestWithParam<Leaving> {};

// Every answer 0.5 s late during a sort, so that one or two are owed at any
// moment: whichever way the program leaves or stops, it takes in the
// answers it is owed first, within its 2 s, and none lands in the shell.
TEST_P(OwedAnswers, AreTakenInBeforeTheShellHasTheTerminal) {
    const Leaving& c = GetParam();
    LaunchOptions options = DemoOptions();
    const bool stops = c.status.rfind("stopped", 0) == 0;
    options.jobControl = stops;
    Demo s(options);
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.DelayAnswers(500ms, 0ms);
    s.term.Send("1\r");
    ASSERT_TRUE(ChartShown(s.term));
    Wait(s.term, 700ms);
    const auto event = std::chrono::steady_clock::now();
    c.event(s.term);
    if (stops)
        EXPECT_TRUE(s.term.WaitForStop(2000ms));
    else
        s.term.WaitForExit(2000ms);
    EXPECT_LT(MsSince(event), 2000.0);
    EXPECT_EQ(DescribeWaitStatus(s.term.Status()), c.status);
    EXPECT_TRUE(TerminalGivenBack(s));
    EXPECT_EQ(s.term.TakeLeftInput(), "") << "an answer landed in the shell";
    if (!stops) return;
    s.term.Continue();
    ASSERT_TRUE(ChartShown(s.term));
    s.term.Send("\x1b");
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, OwedAnswers,
    testing::Values(Leaving{"CtrlC", [](PtyTerminal& term) { term.Send("\x03"); }, "killed by SIGINT"},
                    Leaving{"Sigterm", [](PtyTerminal& term) { term.Signal(SIGTERM); }, "killed by SIGTERM"},
                    Leaving{"Sighup", [](PtyTerminal& term) { term.Signal(SIGHUP); }, "killed by SIGHUP"},
                    Leaving{"CtrlZ", [](PtyTerminal& term) { term.Send("\x1a"); }, "stopped by SIGTSTP"}),
    [](const testing::TestParamInfo<Leaving>& row) { return row.param.name; });

// --- A full key queue ---------------------------------------------------------------

// More keys during a sort than the queue holds, then Esc and a choice: the
// oldest keys go, the Esc stops the sort and the choice after it is made.
TEST(FullKeyQueue, KeepsTheEscAndTheKeysAfterIt) {
    Demo s;
    ASSERT_TRUE(StartSort(s.term, 20));
    s.term.Send(std::string(6000, 'x'));
    s.term.Send("\x1b" "8\r");
    EXPECT_TRUE(RowReads(s.term, 17, SoundPrompt, 10000ms)) << "the 8 Enter typed after the Esc was lost";
    s.term.Send("n\r");
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
}

// --- Shift-F3 while the program asks where the cursor is ---------------------------

// How terminals answer the two ways of asking: ESC [ 6 n all of them the
// plain way; ESC [ ? 6 n not at all (urxvt, alacritty, tmux, GNU screen),
// with the page (xterm, VTE, mlterm), without it (kitty, libvterm), or the
// plain way (st).
enum class Answers { PlainOnly, ExtendedWithPage, Extended, PlainForBoth };
// When Shift-F3 is typed: before the first answer, between the two
// questions, after the last answer.
enum class Typed { BeforeTheAnswers, BetweenTheQuestions, AfterTheAnswers };

struct F3Case {
    Answers answers;
    Typed typed;
};

std::string Name(const F3Case& c) {
    const char* answers[] = {"PlainOnly", "ExtendedWithPage", "Extended", "PlainForBoth"};
    const char* typed[] = {"BeforeTheAnswers", "BetweenTheQuestions", "AfterTheAnswers"};
    return std::string(answers[static_cast<int>(c.answers)]) + "_" + typed[static_cast<int>(c.typed)];
}

void PrintTo(const F3Case& c, std::ostream* os) { *os << Name(c); }

std::vector<F3Case> F3Cases() {
    std::vector<F3Case> cases;
    for (Answers a : {Answers::PlainOnly, Answers::ExtendedWithPage, Answers::Extended, Answers::PlainForBoth})
        for (Typed t : {Typed::BeforeTheAnswers, Typed::BetweenTheQuestions, Typed::AfterTheAnswers})
            cases.push_back({a, t});
    return cases;
}

const std::string ShiftF3 = "\x1b[1;2R";

class ShiftF3DuringTheProbe : public testing::TestWithParam<F3Case> {};

// On a Latin-1 terminal under a UTF-8 locale only the terminal's answers
// tell that it does not take UTF-8 (é moves the cursor two columns, where
// Shift-F3 after the first answer would say one): the key is a key, and
// changes nothing.
TEST_P(ShiftF3DuringTheProbe, IsAKeyAndNotAnAnswer) {
    const F3Case& c = GetParam();
    const Emulation latin1{.utf8 = false, .answers = false};
    Demo s(Logged(), latin1);
    std::size_t searched = 0;
    bool second = false;  // the second question has been asked
    bool typed = false;
    // The key comes in a read of its own, as one typed does.
    auto type_if = [&](Typed when) {
        if (c.typed != when || typed) return;
        s.term.Send(ShiftF3);
        Wait(s.term, 50ms);
        typed = true;
    };
    while (std::optional<std::string> query = NextQuery(s.term, {"\x1b[?6n", "\x1b[6n"}, searched, 500ms)) {
        second = second || s.term.RawLog().find("\xc3\xa9") < searched;
        type_if(second ? Typed::BetweenTheQuestions : Typed::BeforeTheAnswers);
        const bool extended = *query == "\x1b[?6n";
        if (!extended || c.answers == Answers::PlainForBoth)
            s.term.Send(CursorReportAt(s.term, searched, latin1));
        else if (c.answers != Answers::PlainOnly)
            s.term.Send(CursorReportAt(s.term, searched, latin1, true, c.answers == Answers::ExtendedWithPage));
        if (second) type_if(Typed::AfterTheAnswers);
    }
    ASSERT_TRUE(second) << "the program asked only once";
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(RowsRead(s.term, 1, LineDrawnMenuTop())) << "the terminal was taken to take UTF-8";
    EXPECT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
    s.term.Send("0\r");
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
}

INSTANTIATE_TEST_SUITE_P(Terminals, ShiftF3DuringTheProbe, testing::ValuesIn(F3Cases()),
                         [](const testing::TestParamInfo<F3Case>& row) { return Name(row.param); });

}  // namespace
}  // namespace sortdemo::e2e
