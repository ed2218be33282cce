#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cell_screen.h"
#include "console/console.h"

namespace sortdemo {
namespace {

std::vector<Key> Decode(std::string_view bytes, bool flush = true) {
    KeyDecoder decoder;
    decoder.Feed(bytes);
    if (flush) decoder.Flush();
    std::vector<Key> keys;
    while (auto key = decoder.Next()) keys.push_back(*key);
    return keys;
}

constexpr Key Enter{Key::Enter, 0}, Backspace{Key::Backspace, 0}, Escape{Key::Escape, 0}, Ignored{Key::Ignored, 0},
    EndOfLine{Key::EndOfLine, 0};
constexpr Key Ch(char c) { return Key{Key::Char, c}; }

TEST(KeyDecoder, BytesToKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"printable", "a1 ~", {Ch('a'), Ch('1'), Ch(' '), Ch('~')}},
        {"enter as CR, LF and CR LF", "\r\n\n\r", {Enter, Enter, Enter}},
        {"backspace and delete", "\b\x7f", {Backspace, Backspace}},
        {"ctrl-d", "\x04", {EndOfLine}},
        {"tab is a blank", "1\t0", {Ch('1'), Ch(' '), Ch('0')}},
        {"other controls", "\x01\x03\x1a", {Ignored, Ignored, Ignored}},
        {"lone escape", "\x1b", {Escape}},
        {"escape then a letter", "\x1bx", {Escape, Ch('x')}},
        {"two escapes", "\x1b\x1b", {Escape, Escape}},
        {"arrow", "\x1b[A", {Ignored}},
        {"application arrow", "\x1bOB", {Ignored}},
        {"function key with parameters", "\x1b[15;2~5", {Ignored, Ch('5')}},
        {"cursor position report", "\x1b[50;80R", {Ignored}},
        {"sequence cut by a control", "\x1b[1\r", {Ignored, Enter}},
        {"sequence cut short at the end", "\x1b[12", {Ignored}},
        {"UTF-8 characters", "\xc3\xa9\xe2\x98\xbb\xf0\x9f\x98\x80z", {Ignored, Ignored, Ignored, Ch('z')}},
        {"stray continuation byte", "\x80z", {Ignored, Ch('z')}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, HoldsALoneEscapeUntilFlushed) {
    KeyDecoder decoder;
    decoder.Feed("a\x1b");
    EXPECT_TRUE(decoder.Waiting());
    EXPECT_EQ(decoder.Next(), Ch('a'));
    EXPECT_EQ(decoder.Next(), std::nullopt);
    // The rest of a sequence may come in a later read.
    decoder.Feed("[");
    EXPECT_EQ(decoder.Next(), std::nullopt);
    decoder.Feed("B");
    EXPECT_FALSE(decoder.Waiting());
    EXPECT_EQ(decoder.Next(), Ignored);
    decoder.Feed("\x1b");
    decoder.Flush();
    EXPECT_EQ(decoder.Next(), Escape);
}

// How a sort takes an Esc out of the type-ahead: the Esc and what came
// before it go, what came after stays; an arrow is no Esc.
TEST(KeyDecoder, DropsThroughTheFirstEscape) {
    KeyDecoder decoder;
    decoder.Feed("ab\x1b[A");
    EXPECT_FALSE(decoder.HasEscape());
    EXPECT_FALSE(decoder.DropThroughEscape());
    decoder.Feed("\x1b");
    EXPECT_FALSE(decoder.HasEscape()) << "a lone ESC is held back until the escape delay";
    decoder.Flush();
    decoder.Feed("1\x1bx");
    EXPECT_TRUE(decoder.HasEscape());
    EXPECT_TRUE(decoder.DropThroughEscape());
    EXPECT_EQ(decoder.Next(), Ch('1'));
    EXPECT_TRUE(decoder.DropThroughEscape());
    EXPECT_EQ(decoder.Next(), Ch('x'));
    EXPECT_EQ(decoder.Next(), std::nullopt);
}

Frame Filled() {
    Frame frame;
    frame.fill(Cell{' ', 7});
    return frame;
}

void Change(Frame& frame, int col, int row) {
    frame[static_cast<std::size_t>((row - 1) * 80 + col - 1)] = Cell{2, 12};
}

TEST(ChangedSpans, FirstToLastChangedCellOfEachRow) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changed;  // (col, row)
        int rows;
        std::vector<RowSpan> spans;
    };
    const Case cases[] = {
        {"no change", {}, 50, {}},
        {"one cell", {{40, 10}}, 50, {{10, 40, 40}}},
        {"first and last column", {{1, 3}, {80, 3}}, 50, {{3, 1, 80}}},
        {"first column alone", {{1, 1}}, 50, {{1, 1, 1}}},
        {"last column of the last row", {{80, 50}}, 50, {{50, 80, 80}}},
        {"rows in order", {{5, 20}, {7, 2}, {6, 20}}, 50, {{2, 7, 7}, {20, 5, 6}}},
        {"rows beyond a shorter window", {{1, 48}, {2, 49}, {3, 50}}, 48, {{48, 1, 1}}},
    };
    for (const Case& c : cases) {
        const Frame before = Filled();
        Frame now = before;
        for (auto [col, row] : c.changed) Change(now, col, row);
        EXPECT_EQ(ChangedSpans(before, now, c.rows), c.spans) << c.name;
    }
}

TEST(Cp437, GlyphsStandInsAndColourOrder) {
    EXPECT_EQ(Cp437ToUtf8("\x02\xb0\xba\xbb\xbc\xc8\xc9\xcd A"), "☻░║╗╝╚╔═ A");
    std::string ascii;
    for (int code : {2, 176, 186, 187, 188, 200, 201, 205, 65, 0x80}) ascii += AsciiStandIn(static_cast<unsigned char>(code));
    EXPECT_EQ(ascii, "@:|++++=A?");
    // PC blue (1) is ANSI blue (4), PC brown (6) ANSI yellow (3); bright stays.
    EXPECT_EQ(PcToAnsiColour(1), 4);
    EXPECT_EQ(PcToAnsiColour(6), 3);
    EXPECT_EQ(PcToAnsiColour(12), 9);
    EXPECT_EQ(PcToAnsiColour(15), 15);
}

}  // namespace
}  // namespace sortdemo
