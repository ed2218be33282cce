#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "test_support.h"
#include "tests/support/locales.h"

namespace sortdemo {
namespace {

TEST(ReadTextLine, EditingRules) {
    struct Case {
        const char* name;
        std::string keys;
        std::string line;
    };
    const std::string long_line(130, 'x');
    const Case cases[] = {
        {"plain", "hello\n", "hello"},
        {"backspace", "helo\bp\b\blp\n", "help"},
        {"delete key", "ab\x7f" "c\n", "ac"},
        {"backspace on empty", "\b\bok\n", "ok"},
        {"escape empties", "wrong\x1bright\n", "right"},
        {"ignored keys", "a\x01\x02\x7e\x80\xff" "b\n", "a~b"},
        {"ctrl-d inside a line", "ab\x04" "c\n", "abc"},
        {"at most 126", long_line + "\n", std::string(126, 'x')},
        {"keys past the limit ignored", std::string(126, 'x') + "yz\bq\n", std::string(125, 'x') + "q"},
        {"empty", "\n", ""},
        {"carriage return", "cr\r", "cr"},
    };
    for (const Case& c : cases) {
        MemoryConsole con;
        con.MoveCursor(37, 17);
        con.Type(c.keys);
        EXPECT_EQ(ReadTextLine(con), c.line) << c.name;
        // The echo stands where it was typed, wrapping at column 80.
        EXPECT_EQ(testing::Cells(con, 37, 17, 130), c.line + std::string(130 - c.line.size(), ' ')) << c.name;
        EXPECT_EQ(con.CursorColumn(), 1) << c.name;
        EXPECT_EQ(con.CursorRow(), 17 + (36 + static_cast<int>(c.line.size())) / 80 + 1) << c.name;
    }
}

TEST(ReadTextLine, KeysTypedEarlierAreReadFirst) {
    MemoryConsole con;
    con.Type("first\nsecond\n");
    EXPECT_EQ(ReadTextLine(con), "first");
    EXPECT_EQ(ReadTextLine(con), "second");
    EXPECT_EQ(con.CursorRow(), 3);
}

TEST(ReadTextLine, EndOfInput) {
    for (const char* keys : {"\x04", "", "abc", "x\x1b\x04"}) {
        MemoryConsole con;
        con.Type(keys);
        EXPECT_THROW(ReadTextLine(con), EndOfInput) << keys;
    }
}

// What ReadInteger makes of typed input: a value, or the notices it wrote
// before the input ran out.
TEST(ReadInteger, TokensAndNotices) {
    struct Case {
        std::string keys;
        std::optional<int> value;  // nullopt: the input ran out first
        std::string_view notice = {};  // the last notice shown, if any
    };
    const auto& bad = NotANumberNotice;
    const auto& range = OutOfRangeNotice;
    const Case cases[] = {
        {"1\n", 1},
        {"  42  \n", 42},
        {"+7\n", 7},
        {"-5\n", -5},
        {"-0\n", 0},
        {"007\n", 7},
        {"32767\n", 32767},
        {"-32768\n", -32768},
        {"$7FFF\n", 32767},
        {"$ff\n", 255},
        {"$0\n", 0},
        {"\n\n   \n9\n", 9},                    // blank lines skipped
        {"10 ms and more\n", 10},              // the rest of the line dropped
        {"1\t0\n", 1},                         // a Tab ends the token like a blank
        {"\x1b[A5\x1bOB\n", 5},                 // arrow keys are no characters
        {"12\n34\n", 12},
        {std::string(40, '0') + "5\n", 5},      // a long run of zeros is still 5
        {"12x\n", std::nullopt, bad},
        {"x\n", std::nullopt, bad},
        {"+\n", std::nullopt, bad},
        {"-\n", std::nullopt, bad},
        {"$\n", std::nullopt, bad},
        {"$-1\n", std::nullopt, bad},
        {"-$1\n", std::nullopt, bad},
        {"1.5\n", std::nullopt, bad},
        {"+-1\n", std::nullopt, bad},
        {"$G\n", std::nullopt, bad},
        {"32768\n", std::nullopt, range},
        {"-32769\n", std::nullopt, range},
        {"65536\n", std::nullopt, range},       // never wraps to 0
        {"$8000\n", std::nullopt, range},
        {"$FFFF\n", std::nullopt, range},
        {std::string(25, '9') + "\n", std::nullopt, range},
        {"abc\n5\n", 5, bad},                  // read again after the notice
        {"99999\nx\n-3\n", -3, bad},
        {"x\n\n\n8\n", 8, bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        MemoryConsole con;
        con.MoveCursor(51, 16);
        con.Type(c.keys);
        std::optional<int> got;
        try {
            got = ReadInteger(con);
        } catch (const EndOfInput&) {
        }
        EXPECT_EQ(got, c.value);
        if (!c.value) {
            // The notice stands on the row below the input, the input is
            // blanked, and the cursor waits where the number goes.
            EXPECT_EQ(con.Row(17), std::string(c.notice));
            EXPECT_EQ(con.Screen().RowBytes(16), "");
            EXPECT_EQ(con.CursorColumn(), 51);
            EXPECT_EQ(con.CursorRow(), 16);
        }
    }
}

TEST(ReadInteger, AcceptedNumberClearsTheNoticeAndKeepsItsEcho) {
    MemoryConsole con;
    con.MoveCursor(51, 16);
    con.Type("65536\n8\n");
    EXPECT_EQ(ReadInteger(con), 8);
    EXPECT_EQ(con.Row(16), std::string(50, ' ') + "8");
    EXPECT_EQ(con.Row(17), "");
    EXPECT_EQ(con.CursorColumn(), 1);
    EXPECT_EQ(con.CursorRow(), 17);
}

TEST(ReadInteger, AShorterNoticeCoversALongerOne) {
    MemoryConsole con;
    con.MoveCursor(51, 16);
    con.Type("99999\nabc\n");
    EXPECT_THROW(ReadInteger(con), EndOfInput);
    EXPECT_EQ(con.Row(17), NotANumberNotice);
}

TEST(ReadInteger, WrappedInputIsBlankedAndTheNoticeGoesBelowIt) {
    MemoryConsole con;
    con.MoveCursor(51, 16);
    con.Type(std::string(50, 'z') + "\n");
    EXPECT_THROW(ReadInteger(con), EndOfInput);
    EXPECT_EQ(con.Screen().RowBytes(16), "");
    EXPECT_EQ(con.Screen().RowBytes(17), "");
    EXPECT_EQ(con.Row(18), NotANumberNotice);
}

TEST(Formatting, IntegersFixedAndFlags) {
    MemoryConsole con;
    con.WriteInteger(-32768);
    con.WriteText(" ");
    con.WriteInteger(0);
    con.WriteText(" ");
    con.WriteFixed(3.14159265, 5, 5);
    con.WriteText(" ");
    con.WriteFixed(2.5, 8, 2);
    con.WriteText(" ");
    con.WriteFlag(true);
    con.WriteFlag(false);
    EXPECT_EQ(con.Row(1), "-32768 0 3.14159     2.50 TRUEFALSE");
    EXPECT_EQ(Console::ToUpperAscii('y'), 'Y');
    EXPECT_EQ(Console::ToUpperAscii('Y'), 'Y');
    EXPECT_EQ(Console::ToUpperAscii('1'), '1');
    EXPECT_EQ(Console::ToUpperAscii('\xE9'), '\xE9');
}

TEST(Formatting, FixedPointKeepsItsPointInACommaLocale) {
    const pty::CommaLocale comma = pty::FindCommaLocale();
    ASSERT_FALSE(comma.name.empty()) << "no locale with a decimal comma could be had";
    if (!comma.path.empty()) setenv("LOCPATH", comma.path.c_str(), 1);
    ASSERT_TRUE(std::setlocale(LC_ALL, comma.name.c_str()));
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 2.5);
    ASSERT_STREQ(printed, "2,50") << "the locale should use a comma";
    MemoryConsole con;
    con.WriteFixed(3.29, 5, 5);
    con.WriteFixed(-0.5, 9, 2);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(con.Row(1), "3.29000    -0.50");
}

TEST(CellScreen, WrapsScrollsAndIgnoresOffScreenMoves) {
    MemoryConsole con;
    con.MoveCursor(80, 50);
    con.WriteText("ab");
    EXPECT_EQ(con.Row(49), std::string(79, ' ') + "a");
    EXPECT_EQ(con.Row(50), "b");
    for (auto [col, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 51}}) {
        con.MoveCursor(col, row);
        EXPECT_EQ(con.CursorColumn(), 2);
        EXPECT_EQ(con.CursorRow(), 50);
    }
    con.SetForeground(12);
    con.ClearScreen();
    EXPECT_EQ(con.Row(50), "");
    EXPECT_EQ(con.ColourAt(80, 50), 12);
    EXPECT_EQ(con.CursorColumn(), 1);
    EXPECT_EQ(con.CursorRow(), 1);
}

}  // namespace
}  // namespace sortdemo

namespace sortdemo {
namespace {

// Typing in the last cell, or Enter on the last row, scrolls the screen up;
// the editor and the number reader follow their text up with it.
TEST(LineInputAtTheBottom, FollowsTheScroll) {
    {
        MemoryConsole con;
        con.MoveCursor(80, 50);
        con.Type("a\b\n");
        EXPECT_EQ(ReadTextLine(con), "");
        for (int row = 1; row <= 50; ++row) EXPECT_EQ(con.Row(row), "") << row;
    }
    {
        MemoryConsole con;
        con.MoveCursor(40, 50);
        con.Type("x\n5\n");
        EXPECT_EQ(ReadInteger(con), 5);
        // The rejected x and its notice are gone; the 5 stays where it was
        // typed, one row up from where the x was typed.
        for (int row = 1; row <= 50; ++row)
            EXPECT_EQ(con.Row(row), row == 49 ? std::string(39, ' ') + "5" : "") << row;
        EXPECT_EQ(con.CursorRow(), 50);
    }
}

}  // namespace
}  // namespace sortdemo
