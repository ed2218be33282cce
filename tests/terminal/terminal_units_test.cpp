// The terminal console's parts that need no terminal: the step stack, the
// choice of character type, the window's size requests and message, and
// the reading of the UTF-8 probe's answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/terminal/locale_choice.h"
#include "console/terminal/takeover.h"
#include "console/terminal/utf8_probe.h"
#include "console/terminal/window_size.h"

namespace sortdemo::terminal {
namespace {

// Steps that write what they do into one log.
Takeover::Step Logged(const std::string& name, std::vector<std::string>& log) {
    return {name, [&log, name] { log.push_back("undo " + name); }, [&log, name] { log.push_back("redo " + name); },
            [&log, name] { log.push_back("release " + name); }};
}

TEST(Takeover, GivesBackLastFirstTakesBackFirstFirstAndLeavesOnce) {
    std::vector<std::string> log;
    Takeover steps;
    steps.Record(Logged("modes", log));
    steps.Record(Logged("signals", log));
    steps.Record({"locale", nullptr, nullptr, [&log] { log.push_back("release locale"); }});
    EXPECT_EQ(steps.Names(), (std::vector<std::string>{"modes", "signals", "locale"}));

    steps.GiveBack();
    steps.TakeBack();
    EXPECT_EQ(log, (std::vector<std::string>{"undo signals", "undo modes", "redo modes", "redo signals"}));
    log.clear();
    steps.Leave();
    EXPECT_EQ(log, (std::vector<std::string>{"undo signals", "undo modes", "release locale", "release signals",
                                             "release modes"}));
    EXPECT_TRUE(steps.Empty());
    log.clear();
    steps.Leave();
    EXPECT_TRUE(log.empty()) << "given back twice";
}

// A start that fails halfway gives back what it made and nothing else, and
// a step that ends the program while it is given back cannot start the
// give-back again.
TEST(Takeover, AStartThatFailsHalfwayGivesBackWhatWasMade) {
    std::vector<std::string> log;
    Takeover steps;
    try {
        steps.Record(Logged("modes", log));
        steps.Record(Logged("signals", log));
        throw std::runtime_error("the screen cannot start");
    } catch (const std::runtime_error&) {
        steps.Leave();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"undo signals", "undo modes", "release signals", "release modes"}));

    log.clear();
    Takeover reentered;
    reentered.Record(Logged("modes", log));
    reentered.Record({"signals", [&] { reentered.Leave(); log.push_back("undo signals"); }, nullptr, nullptr});
    reentered.Leave();
    EXPECT_EQ(log, (std::vector<std::string>{"undo signals", "undo modes", "release modes"}));
}

TEST(LocaleChoice, TheTerminalsAnswerCountsOverTheLocale) {
    struct Case {
        std::optional<bool> terminal_utf8;
        bool locale_utf8;
        CtypeChoice choice;
    };
    const Case cases[] = {
        {true, true, CtypeChoice::Keep},       {true, false, CtypeChoice::FindUtf8},
        {false, true, CtypeChoice::UseC},      {false, false, CtypeChoice::Keep},
        {std::nullopt, true, CtypeChoice::Keep}, {std::nullopt, false, CtypeChoice::Keep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideCtype(c.terminal_utf8, c.locale_utf8), c.choice)
            << "terminal " << (c.terminal_utf8 ? (*c.terminal_utf8 ? "UTF-8" : "not UTF-8") : "silent") << ", locale "
            << (c.locale_utf8 ? "UTF-8" : "not");
}

TEST(LocaleChoice, AUtf8TerminalGetsAUtf8CharacterTypeUnderLangC) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    setenv("LC_ALL", "C", 1);
    EXPECT_TRUE(ChooseCtype(true));
    EXPECT_TRUE(CtypeIsUtf8());
    EXPECT_FALSE(ChooseCtype(false));
    EXPECT_FALSE(CtypeIsUtf8());
    EXPECT_FALSE(ChooseCtype(std::nullopt)) << "a silent terminal goes by LANG=C";
    unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, before.c_str());
}

TEST(WindowSize, RequestsAndTheMessageOfAWindowTooSmall) {
    EXPECT_EQ(WindowSizeRequest({80, 50}), "\x1b[8;50;80t");
    EXPECT_EQ(WindowSizeRequest({132, 43}), "\x1b[8;43;132t");
    EXPECT_TRUE(LargeEnough({80, 50}));
    EXPECT_TRUE(LargeEnough({200, 60}));
    EXPECT_FALSE(LargeEnough({79, 60}));
    EXPECT_FALSE(LargeEnough({100, 49}));
    EXPECT_EQ(TooSmallMessage({60, 30}), (std::vector<std::string>{
                                             "This window is 60 columns by 30 rows.",
                                             "",
                                             "The sort demo needs at least 80 columns by 50 rows.",
                                             "",
                                             "Make the window larger, or press Ctrl-C to leave.",
                                         }));
    // Inside tmux or GNU screen a window one row short is most likely their
    // status line; each says how to make room, and ends with a full stop.
    const std::vector<std::string> in_tmux = TooSmallMessage({80, 49}, Multiplexer::Tmux);
    ASSERT_EQ(in_tmux.size(), 8u);
    EXPECT_EQ(in_tmux[6] + " " + in_tmux[7],
              "tmux's status line takes a row: turn it off with `tmux set status off`, or make the window 51 rows.");
    const std::vector<std::string> in_screen = TooSmallMessage({80, 49}, Multiplexer::Screen);
    ASSERT_EQ(in_screen.size(), 9u);
    EXPECT_EQ(in_screen[6] + " " + in_screen[7] + " " + in_screen[8],
              "GNU screen's hard status line or caption takes a row: turn it off with Ctrl-A :hardstatus ignore "
              "(or Ctrl-A :caption splitonly for the caption), or make the window 51 rows.");
    for (const std::string& row : in_screen) EXPECT_LE(row.size(), 80u) << row;
    EXPECT_EQ(TooSmallMessage({80, 49}).size(), 5u);
    for (const Multiplexer inside : {Multiplexer::Tmux, Multiplexer::Screen}) {
        EXPECT_EQ(TooSmallMessage({80, 48}, inside).size(), 5u) << "two rows short is not the status line";
        EXPECT_EQ(TooSmallMessage({79, 49}, inside).size(), 5u);
    }
}

TEST(Utf8Probe, OneColumnIsUtf8TwoAreNotAnythingElseTellsNothing) {
    const Reply home{Reply::CursorPosition, 1, 1};
    const auto at = [](int row, int col) { return Reply{Reply::CursorPosition, row, col}; };
    EXPECT_EQ(Utf8Answer(home, at(1, 2)), true);
    EXPECT_EQ(Utf8Answer(home, at(1, 3)), false);
    EXPECT_EQ(Utf8Answer(home, at(1, 1)), std::nullopt) << "nothing drawn";
    EXPECT_EQ(Utf8Answer(home, at(2, 1)), std::nullopt) << "another row";
    EXPECT_EQ(Utf8Answer(home, Reply{Reply::WindowSize, 1, 2}), std::nullopt);
    // The question starts from a known place, and the blanking goes back to it.
    EXPECT_EQ(Utf8FirstQuestion().substr(0, 3), "\x1b[H");
    EXPECT_EQ(Utf8QuestionBlanked(), "\x1b[H  \x1b[H");
}

}  // namespace
}  // namespace sortdemo::terminal
