/*
 * Runs AskSound and AskDelay against an in-memory console: the answer is typed ahead, the prompt
 * called, then the Demo's state and the screen compared. Where the prompt's text is checked, the
 * cursor is put on row 17 first.
 */
#include <gtest/gtest.h>

#include "app/prompts.h"
#include "test_support.h"

namespace sortdemo {
namespace {

TEST(AskSound, FirstCharacterDecides) {
    struct Case {
        const char* typed;
        bool before;
        bool after;
    };
    // Each non-empty answer starts from the opposite setting, so a call that did nothing would
    // fail; the empty line keeps either value. Backspace leaves "y\bn" as a no, and after Escape
    // the y counts, not the n before it.
    const Case cases[] = {
        {"y\n", false, true},   {"Y\n", false, true},  {"yes\n", false, true}, {"Yikes\n", false, true},
        {"n\n", true, false},   {"N\n", true, false},  {" y\n", true, false},  {"x\n", true, false},
        {"\n", true, true},     {"\n", false, false},  {"nyy\n", true, false}, {"y\bn\n", true, false},
        {"n\x1by\n", false, true},
    };
    for (const Case& c : cases) {
        MemoryConsole con;
        Demo demo{DemoState{}, con};
        demo.State.SoundOn = c.before;
        con.MoveCursor(1, 17);
        con.Type(c.typed);
        AskSound(demo);
        EXPECT_EQ(demo.State.SoundOn, c.after) << "typed " << c.typed;
        EXPECT_EQ(testing::Cells(con, 1, 17, 36), "       Enable Sound Effects? (Y/N): ");
    }
}

TEST(AskSound, KeepsTheWholeAnswer) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    con.Type("yes please\n");
    AskSound(demo);
    EXPECT_EQ(demo.State.Answer, "yes please");
}

TEST(AskDelay, TakesAnyNumberInRangeAndShowsThePrompt) {
    struct Case {
        const char* typed;
        int delay;
    };
    // The ends of the signed 16-bit range are accepted, and $ marks hexadecimal: $19 is 16 + 9 =
    // 25. The last case passes over an empty line, leading blanks and trailing text.
    for (const Case& c : {Case{"25\n", 25}, Case{"-10\n", -10}, Case{"0\n", 0}, Case{"32767\n", 32767},
                          Case{"-32768\n", -32768}, Case{"$19\n", 25}, Case{"\n  7 ms\n", 7}}) {
        MemoryConsole con;
        Demo demo{DemoState{}, con};
        // No case expects 99, so a delay left unset shows.
        demo.State.DelayMs = 99;
        con.MoveCursor(1, 17);
        con.Type(c.typed);
        AskDelay(demo);
        EXPECT_EQ(demo.State.DelayMs, c.delay) << "typed " << c.typed;
        EXPECT_EQ(testing::Cells(con, 1, 17, 35), "       Enter Delay (milliseconds): ");
    }
}

TEST(AskDelay, RejectedInputChangesNothingUntilANumberComes) {
    MemoryConsole con;
    Demo demo{DemoState{}, con};
    demo.State.DelayMs = 40;
    con.MoveCursor(1, 17);
    con.Type("fast\n");
    // After refusing "fast" the prompt reads again; with nothing more typed, EndOfInput ends the
    // loop.
    EXPECT_THROW(AskDelay(demo), EndOfInput);
    EXPECT_EQ(demo.State.DelayMs, 40);
    EXPECT_EQ(con.Row(18), NotANumberNotice);
}

}  // namespace
}  // namespace sortdemo
