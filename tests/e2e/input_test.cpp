// The built program's keyboard: random keys at every prompt, numbers the
// prompts refuse, Ctrl-D, and a line typed before the window shrinks.  None
// of them is a fault; each run ends at the menu with 0, the terminal given
// back as it was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

using namespace std::chrono_literals;

// --- A resize with a line typed -----------------------------------------------------

void ResizeAtMenu(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    // A key typed before the window shrinks is still in the line afterwards.
    s.term.Send("8");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt + " 8"));
    std::vector<std::string> menu = MenuRows();
    menu.back() += " 8";
    struct Size {
        int cols, rows;
    };
    for (const Size small : {Size{60, 30}, Size{79, 50}, Size{80, 23}}) {
        SCOPED_TRACE(std::to_string(small.cols) + "x" + std::to_string(small.rows));
        s.term.Resize(small.cols, small.rows);
        ASSERT_TRUE(ShowsTooSmall(s.term, small.cols, small.rows));

        s.term.Resize(80, 50);
        ASSERT_TRUE(RowReads(s.term, 1, menu[0]));
        ASSERT_TRUE(RowReads(s.term, 16, menu[15]));
        EXPECT_TRUE(RowsRead(s.term, 1, menu));
        EXPECT_EQ(FirstNonEmptyRow(s.term, 17, 50), 0) << s.term.ScreenText();
        EXPECT_TRUE(s.term.IsCursorVisible());
        EXPECT_EQ(s.term.CursorRow(), 16);
        EXPECT_EQ(s.term.CursorColumn(), MenuInputColumn + 1);
    }
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    s.term.Send("n\r");
    ASSERT_TRUE(QuitAtMenu(s.term));
}

// --- Random keys ----------------------------------------------------------------------

// Keys that end up in the line editor one way or another.  Left out: Enter
// (a random line could be a real choice, such as a delay of hours), Ctrl-D
// (a clean quit on an empty line) and the bytes the terminal itself turns
// into signals or flow control.
std::vector<std::string> RandomKeyAlphabet() {
    std::vector<std::string> keys;
    for (char c = 0x20; c < 0x7f; ++c) keys.emplace_back(1, c);
    const std::string not_keys = "\x03\x04\x0a\x0d\x11\x13\x1a\x1c";
    for (int c = 0; c < 0x20; ++c)
        if (not_keys.find(static_cast<char>(c)) == std::string::npos) keys.emplace_back(1, static_cast<char>(c));
    keys.emplace_back("\x7f");
    for (const char* seq : {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[H", "\x1b[F", "\x1bOP", "\x1bOQ",
                            "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[24~", "\x1b[2~", "\x1b[3~", "\x1b[5~",
                            "\x1b[6~", "\x1b[1;5C", "\x1b[1;2A", "\x1b[Z", "\x1b[200~", "\x1b[201~", "\x1b[99~",
                            "\x1b[", "\x1bO", "é", "ü", "ß", "☻", "░", "€", "中", "😀"})
        keys.emplace_back(seq);
    return keys;
}

class KeyStorm {
public:
    explicit KeyStorm(unsigned seed) : random_(seed) {}

    // Types `count` random keys in small chunks, reading the program's echo
    // between them, then Esc, which empties the line.
    void Burst(PtyTerminal& term, int count) {
        std::string chunk;
        for (int i = 0; i < count; ++i) {
            std::string key;
            // Two keys can make one: Esc O M is the keypad's Enter.
            do key = NextKey();
            while ((tail_ + key).find("\x1bOM") != std::string::npos);
            tail_ = (tail_ + key).substr(std::max<std::size_t>(tail_.size() + key.size(), 2) - 2);
            chunk += key;
            if (chunk.size() >= 64 || i + 1 == count) {
                term.Send(chunk);
                chunk.clear();
                while (term.Pump(2ms)) {
                }
            }
        }
        term.Send("\x1b");
        tail_ = "\x1b";
    }

private:
    std::string NextKey() {
        // Printable keys half the time, so that lines fill and wrap.
        if (std::uniform_int_distribution<int>(0, 1)(random_) == 0)
            return std::string(1, static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7e)(random_)));
        return alphabet_[std::uniform_int_distribution<std::size_t>(0, alphabet_.size() - 1)(random_)];
    }

    std::mt19937 random_;
    const std::vector<std::string> alphabet_ = RandomKeyAlphabet();
    std::string tail_;  // the last two bytes typed
};

// The keys of a CI run, the same every time, so that a failure there is a
// fault of the program and not of an unlucky draw.
constexpr unsigned CiKeySeed = 1987;

struct KeySeed {
    unsigned value;
    const char* source;
};

// SORTDEMO_KEY_SEED when it is set, to replay a run; CiKeySeed when CI is
// (.ci/run sets it); otherwise a new seed every run.
KeySeed ChooseKeySeed() {
    if (const char* text = std::getenv("SORTDEMO_KEY_SEED"); text && *text)
        return {static_cast<unsigned>(std::strtoul(text, nullptr, 10)), "from SORTDEMO_KEY_SEED"};
    if (const char* ci = std::getenv("CI"); ci && *ci) return {CiKeySeed, "fixed for CI"};
    return {std::random_device{}(), "drawn for this run"};
}

void RandomKeysAtEveryPrompt(Demo& s) {
    const auto [seed, source] = ChooseKeySeed();
    std::cout << "random key seed: " << seed << " (" << source << "; SORTDEMO_KEY_SEED=" << seed
              << " repeats this run)\n";
    testing::Test::RecordProperty("key_seed", std::to_string(seed));
    SCOPED_TRACE("SORTDEMO_KEY_SEED=" + std::to_string(seed));
    KeyStorm storm(seed);

    constexpr int TotalKeys = 10000;
    constexpr int Rounds = 10;
    // Four bursts a round, and two at the end around a sort.
    constexpr int Bursts = Rounds * 4 + 2;
    int typed = 0;
    int burst = 0;
    auto next = [&] {
        const int count = TotalKeys * (burst + 1) / Bursts - typed;
        typed += count;
        ++burst;
        return count;
    };

    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string sound = round % 2 ? "TRUE" : "FALSE";
        const int delay = round * 7;

        // Keys at the menu, the choice, keys at its prompt, the answer, and
        // the menu's row that shows it.
        const auto storm_and_answer = [&](const char* choice, const std::string& prompt, const std::string& answer,
                                          int row, const std::string& shown) {
            storm.Burst(s.term, next());
            ASSERT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
            s.term.Send(choice);
            ASSERT_TRUE(RowReads(s.term, 17, prompt));
            storm.Burst(s.term, next());
            ASSERT_TRUE(LineEmptied(s.term, 17, prompt));
            s.term.Send(answer);
            ASSERT_TRUE(RowReads(s.term, row, shown));
        };
        storm_and_answer("8\r", SoundPrompt, round % 2 ? "y\r" : "n\r", 12, MenuRows(sound)[11]);
        if (testing::Test::HasFatalFailure()) return;
        storm_and_answer("10\r", DelayPrompt, std::to_string(delay) + "\r", 14, DelayRow(delay));
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
        // The keys changed nothing but what the answers set.
        std::vector<std::string> menu = MenuRows(sound, delay);
        EXPECT_TRUE(RowsRead(s.term, 1, menu));
        EXPECT_EQ(FirstNonEmptyRow(s.term, 17, 50), 0) << s.term.ScreenText();
    }

    // A quick sort for the completion prompt: no sound, no delay.
    ASSERT_TRUE(SetDelay(s.term, 0));
    s.term.Send("8\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    s.term.Send("n\r");
    ASSERT_TRUE(RowReads(s.term, 12, MenuRows()[11]));
    storm.Burst(s.term, next());
    ASSERT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
    s.term.Send("1\r");
    ASSERT_TRUE(SortCompleted(s.term));
    storm.Burst(s.term, next());
    ASSERT_TRUE(Eventually(
        s.term, [&] { return s.term.RowText(DoneRow) == Done && FirstNonEmptyRow(s.term, DoneRow + 1, 50) == 0; },
        "the completion prompt with nothing typed after it"));
    ASSERT_EQ(typed, TotalKeys);
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(std::regex_match(s.term.RowText(8), std::regex(BubbleTimed))) << s.term.RowText(8);
    ASSERT_TRUE(QuitAtMenu(s.term));
    ASSERT_TRUE(RowReads(s.term, 8, Ended));
}

// --- Rejected numbers -------------------------------------------------------------------

struct Rejected {
    const char* typed;
    const std::string* notice;
};
// A longer notice first, so that a shorter one must blank its tail.
const std::vector<Rejected> RejectedNumbers = {
    {"65536", &OutOfRange}, {"abc", &NotANumber}, {"-32769", &OutOfRange},
    {"1.5", &NotANumber},   {"$10000", &OutOfRange}, {"12x", &NotANumber},
};

// Types each rejected number at the prompt on `row` and checks the notice
// below, the blanked input, the cursor back where the input began and the
// rows above as they were.
void RejectEach(Demo& s, int row, const std::string& prompt, int input_column,
                const std::vector<std::string>& above) {
    for (const Rejected& r : RejectedNumbers) {
        SCOPED_TRACE(std::string("typed '") + r.typed + "'");
        s.term.Send(std::string(r.typed) + "\r");
        ASSERT_TRUE(RowReads(s.term, row + 1, *r.notice));
        ASSERT_TRUE(RowReads(s.term, row, prompt));
        EXPECT_EQ(s.term.CursorRow(), row);
        EXPECT_EQ(s.term.CursorColumn(), input_column);
        EXPECT_TRUE(RowsRead(s.term, 1, above));
        EXPECT_EQ(FirstNonEmptyRow(s.term, row + 2, 50), 0) << s.term.ScreenText();
    }
}

void RejectedNumbersAtMenuAndDelay(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    std::vector<std::string> menu = MenuRows();
    menu.pop_back();
    RejectEach(s, 16, MenuPrompt, MenuInputColumn, menu);
    if (testing::Test::HasFatalFailure()) return;
    // The next good number is taken, and the notice is gone from under the
    // prompt it opens.
    s.term.Send("8\r");
    ASSERT_TRUE(RowReads(s.term, 17, SoundPrompt));
    EXPECT_EQ(FirstNonEmptyRow(s.term, 18, 50), 0) << s.term.ScreenText();
    s.term.Send("\r");
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));

    s.term.Send("10\r");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt));
    menu.push_back(MenuPrompt + " 10");
    RejectEach(s, 17, DelayPrompt, DelayInputColumn, menu);
    if (testing::Test::HasFatalFailure()) return;
    s.term.Send("30\r");
    ASSERT_TRUE(RowReads(s.term, 14, DelayRow(30)));
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    EXPECT_TRUE(RowsRead(s.term, 1, MenuRows("FALSE", 30)));
    EXPECT_EQ(FirstNonEmptyRow(s.term, 17, 50), 0) << s.term.ScreenText();
    ASSERT_TRUE(QuitAtMenu(s.term));
}


// --- Sequences that never end ---------------------------------------------------------

// The start of a mouse report or of a control string, and nothing after it:
// the Esc that follows is an Esc, and empties the line.
void EscAfterAnUnfinishedSequence(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    for (const char* start : {"\x1b[M", "\x1b[M!", "\x1b]", "\x1b]12;", "\x1bP"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(start)));
        s.term.Send(std::string("12") + start);
        Wait(s.term, 100ms);
        s.term.Send("\x1b");
        ASSERT_TRUE(LineEmptied(s.term, 16, MenuPrompt));
    }
    ASSERT_TRUE(QuitAtMenu(s.term));
}

// --- Ctrl-D ---------------------------------------------------------------------------------

void CtrlDAtMenu(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("\x04");
    ASSERT_TRUE(RowReads(s.term, 8, Ended));
}

void CtrlDAtDelayPrompt(Demo& s) {
    ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
    s.term.Send("10\r");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt));
    // On a line with something typed, Ctrl-D does nothing.
    s.term.Send("5\x04");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt + " 5"));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(300ms)), "still running");
    s.term.Send("\x1b");
    ASSERT_TRUE(RowReads(s.term, 17, DelayPrompt));
    s.term.Send("\x04");
    ASSERT_TRUE(RowReads(s.term, 8, Ended));
}

struct InputCase {
    std::string name;
    std::function<void(Demo&)> script;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

const std::vector<InputCase> Cases = {
    {"ResizeAtMenuKeepsTheLine", ResizeAtMenu},
    {"RandomKeysAtEveryPrompt", RandomKeysAtEveryPrompt},
    {"RejectedNumbersAtMenuAndDelay", RejectedNumbersAtMenuAndDelay},
    {"CtrlDAtMenu", CtrlDAtMenu},
    {"CtrlDAtDelayPrompt", CtrlDAtDelayPrompt},
    {"EscAfterAnUnfinishedSequenceEmptiesTheLine", EscAfterAnUnfinishedSequence},
};

class Input : public testing::TestWithParam<InputCase> {};

TEST_P(Input, EndsAtTheMenuWithTheTerminalGivenBack) {
    Demo s;
    GetParam().script(s);
    if (HasFatalFailure()) return;
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit(5s)), "exited with 0") << s.term.ScreenText();
    EXPECT_TRUE(TerminalGivenBack(s));
}

INSTANTIATE_TEST_SUITE_P(Keys, Input, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<InputCase>& row) { return row.param.name; });

// --- The seed on the command line --------------------------------------------------

// The chart a sort of `chart` ends with: stable by length.
Chart Sorted(Chart chart) {
    std::stable_sort(chart.begin(), chart.end(), [](const ChartBar& a, const ChartBar& b) { return a.len < b.len; });
    return chart;
}

// --seed 1987 shows the sets that seed draws, in order: the first at the
// start, the next after 9.  A sort's first chart shows its set (one bar
// may be caught half drawn), and its last one, whole, sorted, every bar.
TEST(Seed, ShowsTheSetsItDrawsInOrder) {
    const std::vector<Chart> sets = SeedCharts("1987", 2);
    LaunchOptions options = DemoOptions();
    options.args = {"--seed", "1987"};
    Demo s(options);
    for (const Chart& set : sets) {
        ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
        s.term.Send("1\r");
        EXPECT_TRUE(ChartOfSetShown(s.term, set));
        ASSERT_TRUE(SortCompleted(s.term));
        EXPECT_EQ(ReadChart(s.term), std::optional<Chart>(Sorted(set))) << s.term.ScreenText();
        s.term.Send("\r");
        ASSERT_TRUE(RowReads(s.term, 16, MenuPrompt));
        s.term.Send("9\r");
    }
    ASSERT_TRUE(QuitAtMenu(s.term));
    EXPECT_EQ(DescribeWaitStatus(s.term.WaitForExit()), "exited with 0");
}

}  // namespace
}  // namespace sortdemo::e2e
