// The terminal console's parts that need no terminal: the step stack, the
// choice of character type, the window's size requests and message, the
// reading of the UTF-8 probe's answers, and what the input makes of bytes
// as they come in time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal/frame_pacing.h"
#include "console/terminal/locale_choice.h"
#include "console/terminal/takeover.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/utf8_probe.h"
#include "console/terminal/waiter.h"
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

// The choice is the calling thread's alone: another thread, as the sound
// device's, reads the process's locale, which stays as it was.
TEST(LocaleChoice, AUtf8TerminalGetsAUtf8CharacterTypeUnderLangCOnItsThreadAlone) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const auto another_thread_utf8 = [] {
        bool utf8 = true;
        std::thread([&utf8] { utf8 = CtypeIsUtf8(); }).join();
        return utf8;
    };
    setenv("LC_ALL", "C", 1);
    {
        ThreadCtype ctype;
        EXPECT_TRUE(ctype.Choose(true));
        EXPECT_TRUE(CtypeIsUtf8());
        EXPECT_FALSE(another_thread_utf8());
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
        EXPECT_FALSE(ctype.Choose(false));
        EXPECT_FALSE(CtypeIsUtf8());
        EXPECT_FALSE(ctype.Choose(std::nullopt)) << "a silent terminal goes by LANG=C";
        setenv("LC_ALL", "C.UTF-8", 1);
        EXPECT_TRUE(ctype.Choose(std::nullopt)) << "a silent terminal goes by LC_ALL=C.UTF-8";
        ctype.GiveBack();
        EXPECT_EQ(uselocale(locale_t{}), LC_GLOBAL_LOCALE);
        EXPECT_TRUE(ctype.Choose(true));
    }
    EXPECT_EQ(uselocale(locale_t{}), LC_GLOBAL_LOCALE) << "kept once the choice was gone";
    unsetenv("LC_ALL");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

TEST(WindowSize, RequestsAndTheMessageOfAWindowTooSmall) {
    EXPECT_EQ(WindowSizeRequest({80, 50}), "\x1b[8;50;80t");
    EXPECT_EQ(WindowSizeRequest({132, 43}), "\x1b[8;43;132t");
    EXPECT_TRUE(LargeEnough({80, 50}));
    EXPECT_TRUE(LargeEnough({200, 60}));
    EXPECT_FALSE(LargeEnough({79, 60}));
    EXPECT_FALSE(LargeEnough({100, 49}));
    // Where the chart can be drawn at half height.
    EXPECT_TRUE(LargeEnough({80, 24}, 24));
    EXPECT_FALSE(LargeEnough({80, 23}, 24));
    EXPECT_FALSE(LargeEnough({71, 40}, 24));
    // The size needed, and the smaller font that also makes room.
    const auto message = [](int cols, int rows, int needed) {
        return std::vector<std::string>{
            "This window is " + std::to_string(cols) + " columns by " + std::to_string(rows) + " rows.",
            "",
            "The sort demo needs at least 80 columns by " + std::to_string(needed) + " rows.",
            "",
            "Make the window larger, or press Ctrl-C to leave.",
            "A smaller font also makes room: Ctrl and minus",
            "in most terminals.",
        };
    };
    EXPECT_EQ(TooSmallMessage({60, 30}), message(60, 30, 50));
    EXPECT_EQ(TooSmallMessage({71, 22}, 24), message(71, 22, 24));
    // Where a multiplexer's line takes the rows missing, the message says
    // how to make room, and ends with a full stop.
    const std::vector<std::string> in_tmux = TooSmallMessage({80, 49}, 50, {Multiplexer::Tmux, 1});
    ASSERT_EQ(in_tmux.size(), 10u);
    EXPECT_EQ(in_tmux[8] + " " + in_tmux[9],
              "tmux's status line takes a row: turn it off with `tmux set status off`, or make the window 51 rows.");
    const std::vector<std::string> two_rows = TooSmallMessage({80, 22}, 24, {Multiplexer::Tmux, 2});
    ASSERT_EQ(two_rows.size(), 10u);
    EXPECT_EQ(two_rows[8] + " " + two_rows[9],
              "tmux's status line takes 2 rows: turn it off with `tmux set status off`, or make the window 26 "
              "rows.");
    const std::vector<std::string> in_screen = TooSmallMessage({80, 23}, 24, {Multiplexer::Screen, 1});
    ASSERT_EQ(in_screen.size(), 11u);
    EXPECT_EQ(in_screen[8] + " " + in_screen[9] + " " + in_screen[10],
              "GNU screen's hard status line or caption may take a row: turn it off with Ctrl-A :hardstatus ignore "
              "(or Ctrl-A :caption splitonly for the caption), or make the window 25 rows.");
    for (const std::string& row : in_screen) EXPECT_LE(row.size(), 80u) << row;
    EXPECT_EQ(TooSmallMessage({80, 49}).size(), 7u);
}

TEST(Utf8Probe, OneColumnIsUtf8TwoAreNotAnythingElseTellsNothing) {
    for (const Reply::Kind kind : {Reply::CursorPosition, Reply::ExtendedCursorPosition}) {
        SCOPED_TRACE(kind);
        const Reply start{kind, 2, 1};
        const auto at = [kind](int row, int col) { return Reply{kind, row, col}; };
        EXPECT_EQ(Utf8Answer(start, at(2, 2)), true);
        EXPECT_EQ(Utf8Answer(start, at(2, 3)), false);
        EXPECT_EQ(Utf8Answer(start, at(2, 1)), std::nullopt) << "nothing drawn";
        EXPECT_EQ(Utf8Answer(start, at(3, 1)), std::nullopt) << "another row";
        EXPECT_EQ(Utf8Answer(start, Reply{Reply::WindowSize, 2, 2}), std::nullopt);
        EXPECT_EQ(Utf8SecondAnswerArea(start), (CursorArea{2, 2, 3}));
    }
    // The first question puts the cursor where its answer is looked for and
    // asks the extended way first; the blanking goes back there.
    const CursorArea first = Utf8FirstAnswerArea();
    const std::string place = "\x1b[" + std::to_string(first.row) + ";" + std::to_string(first.first_column) + "H";
    const std::string question = Utf8FirstQuestion();
    EXPECT_EQ(question.rfind(place, 0), 0u);
    EXPECT_LT(question.find("\x1b[?6n"), question.find("\x1b[6n"));
    EXPECT_NE(question.find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(Utf8QuestionBlanked().rfind(place, 0), 0u);
    // F3 with any modifier reports row 1, column 2 to 16: never an answer.
    const CursorArea second = Utf8SecondAnswerArea(Reply{Reply::CursorPosition, first.row, first.first_column});
    for (int modifier = 2; modifier <= 16; ++modifier) {
        EXPECT_FALSE(first.Holds(1, modifier)) << modifier;
        EXPECT_FALSE(second.Holds(1, modifier)) << modifier;
    }
}

// --- The input in time -------------------------------------------------------

// The waiter of a part tested without the console, where no signal handler
// is installed, so that no signal asks for anything.
class NoSignals final : public SignalActions {
public:
    [[noreturn]] void EndBySignal(int) override { std::abort(); }
    bool CanSuspend() override { return false; }
    void Suspend() override {}
    void LookAtWindow() override {}
};

using Clock = TerminalInput::Clock;
using std::chrono::milliseconds;

constexpr Key Escape{Key::Escape, 0}, Ignored{Key::Ignored, 0}, Enter{Key::Enter, 0};
constexpr Key Ch(char c) { return Key{Key::Char, c}; }
constexpr CursorArea Probed{2, 1, 3};

// One thing the terminal or the program does, so many ms after the start.
struct Event {
    int at_ms;
    enum What { Bytes, AskColour, AskCursor, AskExtended } what = Bytes;
    std::string bytes = {};
};

struct InputCase {
    const char* name;
    std::vector<Event> events;
    std::vector<Key> keys;
    std::vector<Reply> reports = {};  // cursor reports within Probed
    std::optional<std::string> colour = {};
    bool owed_at_end = false;  // an answer still owed just after the last event
};

// Plays the events on an input with no descriptor, letting time run out on
// what is held back between them, as the console's waits do; the keys are
// read once every hold has had its time.
void ExpectInput(const std::vector<InputCase>& cases) {
    const Clock::time_point start = Clock::now();
    const auto at = [start](int ms) { return start + milliseconds(ms); };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalInput input(-1);
        for (const Event& e : c.events) {
            input.FlushEscape(at(e.at_ms));
            switch (e.what) {
                case Event::Bytes: input.Feed(e.bytes, at(e.at_ms)); break;
                case Event::AskColour: input.AskedForColour(at(e.at_ms)); break;
                case Event::AskCursor: input.AskedForCursor(Probed, at(e.at_ms)); break;
                case Event::AskExtended: input.AskedForExtendedCursor(at(e.at_ms)); break;
            }
        }
        EXPECT_EQ(input.Owed(at(c.events.back().at_ms + 1)), c.owed_at_end);
        input.FlushEscape(at(c.events.back().at_ms + 5000));
        std::vector<Key> keys;
        while (auto key = input.Keys().Next()) keys.push_back(*key);
        EXPECT_EQ(keys, c.keys);
        std::vector<Reply> reports;
        while (auto report = input.TakeCursorReport(Probed)) reports.push_back(*report);
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(input.CursorColour(), c.colour);
    }
}

// While an answer is owed, what begins waits long enough for an answer
// split anywhere, right after its ESC too; otherwise only the escape delay.
TEST(TerminalInput, AnAnswerSplitAfterItsEscIsStillAnAnswerWhileOneIsOwed) {
    const Reply start{Reply::CursorPosition, 2, 1};
    ExpectInput({
        {"a lone ESC with nothing owed", {{0, Event::Bytes, "\x1b"}, {30, Event::Bytes, "[2;1R"}},
         {Escape, Ch('['), Ch('2'), Ch(';'), Ch('1'), Ch('R')}},
        {"a cursor report split after its ESC", {{0, Event::AskCursor}, {5, Event::Bytes, "\x1b"}, {305, Event::Bytes, "[2;1R"}},
         {}, {start}},
        {"the colour split after its ESC", {{0, Event::AskColour}, {5, Event::Bytes, "\x1b"}, {305, Event::Bytes, "]12;rgb:1/2/3\x07"}},
         {}, {}, "rgb:1/2/3"},
        {"the colour split inside, to ESC \\",
         {{0, Event::AskColour}, {5, Event::Bytes, "\x1b]12;rg"}, {305, Event::Bytes, "b:1/2/3\x1b"}, {605, Event::Bytes, "\\"}},
         {}, {}, "rgb:1/2/3"},
        {"a report split in its numbers, however late", {{0, Event::AskCursor}, {5, Event::Bytes, "\x1b[2;"}, {4000, Event::Bytes, "1R"}},
         {}, {start}},
        {"an ESC right after the answer waits only the escape delay",
         {{0, Event::AskCursor}, {5, Event::Bytes, "\x1b[2;1R\x1b"}, {40, Event::Bytes, "x"}}, {Escape, Ch('x')}, {start}},
        {"an ESC once the answer is no longer owed", {{0, Event::AskCursor}, {1100, Event::Bytes, "\x1b"}, {1130, Event::Bytes, "x"}},
         {Escape, Ch('x')}},
        {"an Esc typed while owed still comes, a moment later", {{0, Event::AskCursor}, {5, Event::Bytes, "\x1b"}},
         {Escape}, {}, {}, true},
    });
}

// A terminal answers in order: an answer settles the questions asked before
// its own, those it does not answer among them.
TEST(TerminalInput, AnAnswerSettlesItsQuestionAndThoseBeforeIt) {
    const Reply plain{Reply::CursorPosition, 2, 1}, extended{Reply::ExtendedCursorPosition, 2, 1};
    const Event colour{0, Event::AskColour}, ask_extended{0, Event::AskExtended}, ask_plain{0, Event::AskCursor};
    ExpectInput({
        {"nothing answered", {colour, ask_extended, ask_plain}, {}, {}, {}, true},
        {"the plain answer alone (urxvt, alacritty, tmux, screen)",
         {colour, ask_extended, ask_plain, {5, Event::Bytes, "\x1b[2;1R"}}, {}, {plain}},
        {"the extended answer alone leaves the plain one owed",
         {colour, ask_extended, ask_plain, {5, Event::Bytes, "\x1b[?2;1;1R"}}, {}, {extended}, {}, true},
        {"both (xterm, VTE, mlterm, kitty)",
         {colour, ask_extended, ask_plain, {5, Event::Bytes, "\x1b]12;#fff\x07\x1b[?2;1R\x1b[2;1R"}}, {},
         {extended, plain}, "#fff"},
        {"the plain answer twice (st)",
         {colour, ask_extended, ask_plain, {5, Event::Bytes, "\x1b[2;1R\x1b[2;1R"}}, {}, {plain, plain}},
        {"a question no terminal answered is owed no longer", {colour, ask_plain, {1001, Event::Bytes, "x"}}, {Ch('x')}},
        {"Shift-F3 is a key and settles nothing", {ask_plain, {5, Event::Bytes, "\x1b[1;2R"}}, {Ignored}, {}, {}, true},
    });
}

// What begins and does not end within its time is given up, and the keys
// after it count; a string's time runs from its first byte.
TEST(TerminalInput, AStringOrMouseReportIsGivenUpWhenItsTimeIsUp) {
    ExpectInput({
        {"a string, then an Esc", {{0, Event::Bytes, "\x1b]0;t"}, {30, Event::Bytes, "\x1b"}, {60, Event::Bytes, "1"}},
         {Escape, Ch('1')}},
        {"8-bit DCS typed slowly into", {{0, Event::Bytes, "\x90"}, {20, Event::Bytes, "a"}, {40, Event::Bytes, "b"}},
         {Ch('b')}},
        {"a mouse report cut short", {{0, Event::Bytes, "\x1b[M!"}, {50, Event::Bytes, "1\r"}}, {Ignored, Ch('1'), Enter}},
        {"the same while owed waits the longer time",
         {{0, Event::AskCursor}, {5, Event::Bytes, "\x1b]0;t"}, {300, Event::Bytes, "\x07" "1"}}, {Ch('1')}, {}, {}, true},
        {"bytes read late do not continue what timed out meanwhile",
         {{0, Event::Bytes, "\x1bP"}, {500, Event::Bytes, "1\r"}}, {Ch('1'), Enter}},
        // Past its bound a string is a terminal's, never typed: it waits a
        // second from the last of it that came.
        {"a string past its bound, however it comes",
         {{0, Event::Bytes, "\x1b]" + std::string(200, 'n')},
          {10, Event::Bytes, std::string(200, 'n')},
          {20, Event::Bytes, std::string(200, 'n')},
          {900, Event::Bytes, std::string(200, 'n')},
          {1800, Event::Bytes, "\x07" "1"}},
         {Ch('1')}},
        {"a string past its bound, then nothing for a second",
         {{0, Event::Bytes, "\x1b]" + std::string(300, 'n')}, {1100, Event::Bytes, "x"}}, {Ch('x')}},
    });
}

// The frame pacing waits up to its longest wait for an answer: so long the
// answer is owed, however late it comes and however split, and a lone ESC
// meanwhile waits for the rest of it.  Past that the ESC is the Esc key.
TEST(TerminalInput, AnAnswerThePacingWaitsForIsOwedAsLongAsItMayWait) {
    struct PacedCase {
        const char* name;
        std::vector<std::pair<int, std::string>> bytes;  // ms after the question
        std::vector<Key> keys;
        std::size_t reports;
    };
    const PacedCase cases[] = {
        {"1.2 s late, split 60 ms after its ESC", {{1200, "\x1b"}, {1260, "[2;1R"}}, {}, 1},
        {"split 1.5 s after its ESC", {{100, "\x1b"}, {1600, "[2;1R"}}, {}, 1},
        {"4 s late", {{4000, "\x1b"}, {4060, "[2;1R"}}, {}, 1},
        {"an Esc typed meanwhile comes as the answer does", {{100, "\x1b"}, {1200, "\x1b[2;1R"}}, {Escape}, 1},
        {"an ESC after the longest wait", {{5100, "\x1b"}, {5200, "[2;1R"}},
         {Escape, Ch('['), Ch('2'), Ch(';'), Ch('1'), Ch('R')}, 0},
    };
    for (const PacedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalInput input(-1);
        NoSignals no_signals;
        Waiter waiter(no_signals);
        FramePacing pacing(input, waiter);
        pacing.Answers(Reply::CursorPosition);
        const Clock::time_point asked = Clock::now();
        pacing.Sent(FramePacing::AskEvery, true);
        for (const auto& [ms, bytes] : c.bytes) {
            input.FlushEscape(asked + milliseconds(ms));
            input.Feed(bytes, asked + milliseconds(ms));
        }
        input.FlushEscape(asked + milliseconds(10000));
        std::vector<Key> keys;
        while (auto key = input.Keys().Next()) keys.push_back(*key);
        EXPECT_EQ(keys, c.keys);
        std::size_t reports = 0;
        while (input.TakeCursorReport({FramePacing::QuestionRow, FramePacing::QuestionColumn, FramePacing::QuestionColumn}))
            ++reports;
        EXPECT_EQ(reports, c.reports);
    }
}

// Leaving, the input is read on only while an answer is owed or the start
// of a sequence is held, and only until the deadline; keys typed ahead are
// otherwise left for the shell.  The drain's end is measured against what
// it waits for, as the test saw it come, so that a late wake-up of the
// test's terminal counts for nothing.
TEST(TerminalInput, DrainingAtTheExitWaitsForAnAnswerBegunAndNoLonger) {
    enum class Waits { Not, ForTheRest, ForTheEscape, ToTheDeadline };
    struct DrainCase {
        const char* name;
        bool ask;             // a cursor report is owed
        std::string before;   // taken in before leaving
        std::string ahead;    // waiting unread when leaving
        int rest_ms;          // the rest comes this late, or never (-1)
        std::string rest;
        std::string left;     // what the shell finds
        Waits waits;
    };
    // The deadline, far beyond the rest that comes; and well short of it, as
    // long as a drain may take once what it waits for has come.
    constexpr int Deadline = 1500, Short = 500;
    const DrainCase cases[] = {
        {"nothing owed nor begun: keys typed ahead stay", false, "0\r", "ls\r", -1, "", "ls\r", Waits::Not},
        {"a report begun, its rest late", false, "0\r\x1b[50;", "", 300, "80R", "", Waits::ForTheRest},
        {"a report owed, late", true, "", "", 300, "\x1b[2;1R", "", Waits::ForTheRest},
        {"a report begun that never ends: the deadline", false, "\x1b[50;", "", -1, "", "", Waits::ToTheDeadline},
        {"a lone ESC: only its escape delay", false, "\x1b", "", -1, "", "", Waits::ForTheEscape},
    };
    for (const DrainCase& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        TerminalInput input(fds[0]);
        const Clock::time_point leaving = Clock::now();
        if (c.ask) input.AskedForCursor(Probed, leaving);
        input.Feed(c.before, leaving);
        if (!c.ahead.empty()) {
            ASSERT_EQ(write(fds[1], c.ahead.data(), c.ahead.size()), static_cast<ssize_t>(c.ahead.size()));
        }
        Clock::time_point rest_came{};
        std::thread terminal([&] {
            if (c.rest_ms < 0) return;
            std::this_thread::sleep_for(milliseconds(c.rest_ms));
            rest_came = Clock::now();
            [[maybe_unused]] const ssize_t n = write(fds[1], c.rest.data(), c.rest.size());
        });
        NoSignals no_signals;
        Waiter waiter(no_signals);
        input.DrainAnswers(waiter, leaving + milliseconds(Deadline));
        const Clock::time_point done = Clock::now();
        terminal.join();
        const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); };
        switch (c.waits) {
            case Waits::Not: EXPECT_LT(ms(done - leaving), Short); break;
            case Waits::ForTheRest:
                EXPECT_GE(done, rest_came) << "the drain did not wait for the rest";
                EXPECT_LT(ms(done - rest_came), Short) << "the drain waited on after the rest";
                break;
            case Waits::ForTheEscape:
                EXPECT_GE(ms(done - leaving), 20);
                EXPECT_LT(ms(done - leaving), Short);
                break;
            case Waits::ToTheDeadline:
                EXPECT_GE(ms(done - leaving), Deadline);
                EXPECT_LT(ms(done - leaving), Deadline + Short);
                break;
        }
        char buffer[64];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), c.left);
        close(fds[0]);
        close(fds[1]);
    }
}

}  // namespace
}  // namespace sortdemo::terminal
