#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace sortdemo {
namespace {

struct Decoded {
    std::vector<Key> keys;
    std::vector<Reply> replies;
};

// The bytes fed in pieces, with the time of what is held back passing
// (Flush) after each piece, as bytes that come in separate reads far apart.
// Plain cursor reports count within `expected`.
Decoded Decode(const std::vector<std::string>& pieces, const std::vector<CursorArea>& expected = {}) {
    KeyDecoder decoder;
    for (const CursorArea& area : expected) decoder.ExpectCursorAt(area);
    for (const std::string& piece : pieces) {
        decoder.Feed(piece);
        decoder.Flush();
    }
    Decoded out;
    while (auto key = decoder.Next()) out.keys.push_back(*key);
    while (auto reply = decoder.NextReply()) out.replies.push_back(*reply);
    return out;
}

constexpr Key Enter{Key::Enter, 0}, Backspace{Key::Backspace, 0}, Escape{Key::Escape, 0}, Ignored{Key::Ignored, 0},
    EndOfLine{Key::EndOfLine, 0}, Left{Key::Left, 0}, Right{Key::Right, 0};
constexpr Key Ch(char c) { return Key{Key::Char, c}; }
Reply Cursor(int row, int col) { return Reply{Reply::CursorPosition, row, col}; }
Reply Extended(int row, int col) { return Reply{Reply::ExtendedCursorPosition, row, col}; }
std::vector<Key> Chars(const std::string& text) {
    std::vector<Key> keys;
    for (char c : text) keys.push_back(Ch(c));
    return keys;
}

struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<Key> keys;
    std::vector<Reply> replies = {};
    std::vector<CursorArea> expected = {};
};

void ExpectDecoded(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Decoded got = Decode(c.pieces, c.expected);
        EXPECT_EQ(got.keys, c.keys) << c.name;
        EXPECT_EQ(got.replies, c.replies) << c.name;
    }
}

TEST(KeyDecoder, BytesToKeysAndReplies) {
    const CursorArea bottom_right{50, 80, 80};
    ExpectDecoded({
        {"printable", {"a1 ~"}, {Ch('a'), Ch('1'), Ch(' '), Ch('~')}},
        {"enter as CR, LF and CR LF", {"\r\n\n\r"}, {Enter, Enter, Enter}},
        {"backspace and delete", {"\b\x7f"}, {Backspace, Backspace}},
        {"ctrl-d", {"\x04"}, {EndOfLine}},
        {"tab is a blank", {"1\t0"}, {Ch('1'), Ch(' '), Ch('0')}},
        {"other controls", {"\x01\x03\x1a"}, {Ignored, Ignored, Ignored}},
        {"lone escape", {"\x1b"}, {Escape}},
        {"escape then a letter", {"\x1bx"}, {Escape, Ch('x')}},
        {"two escapes", {"\x1b\x1b"}, {Escape, Escape}},
        {"arrow", {"\x1b[A"}, {Ignored}},
        {"application arrow", {"\x1bOB"}, {Ignored}},
        // Left and Right are keys of their own, in every form a terminal sends.
        {"left and right", {"\x1b[D\x1b[C"}, {Left, Right}},
        {"application left and right", {"\x1bOD\x1bOC"}, {Left, Right}},
        {"8-bit left and right", {"\x9b" "D\x8f" "C"}, {Left, Right}},
        {"ctrl-left and shift-right", {"\x1b[1;5D\x1b[1;2C"}, {Left, Right}},
        {"left and right split", {"\x1b[", "D\x1b[1;", "5C"}, {Left, Right}},
        {"a private sequence ending in C is no arrow", {"\x1b[?1C\x1b[1$C"}, {Ignored, Ignored}},
        {"function key with a modifier in SS3", {"\x1bO2P9"}, {Ignored, Ch('9')}},
        {"function key with parameters", {"\x1b[15;2~5"}, {Ignored, Ch('5')}},
        {"sequence cut by a control", {"\x1b[1\r"}, {Ignored, Enter}},
        {"UTF-8 characters", {"\xc3\xa9\xe2\x98\xbb\xf0\x9f\x98\x80z"}, {Ignored, Ignored, Ignored, Ch('z')}},
        {"stray continuation byte", {"\x80z"}, {Ignored, Ch('z')}},
        // The Linux console's F1 to F5 end in a letter after a second [.
        {"Linux console F1 and F5", {"\x1b[[A\x1b[[E1"}, {Ignored, Ignored, Ch('1')}},
        // A mouse report's three bytes may be anything from a blank up,
        // letters and digits too.
        {"X10 mouse report", {"\x1b[M !!7"}, {Ignored, Ch('7')}},
        {"X10 mouse report with high bytes", {"\x1b[M\xe3\xa0\xc1z"}, {Ignored, Ch('z')}},
        {"SGR mouse report", {"\x1b[<0;12;5M\x1b[<0;12;5mq"}, {Ignored, Ignored, Ch('q')}},
        {"8-bit CSI", {"\x9b" "A\x9b" "15~x"}, {Ignored, Ignored, Ch('x')}},
        {"8-bit SS3", {"\x8fPy"}, {Ignored, Ch('y')}},
        {"control string to BEL", {"\x1b]2;a title\x07" "1"}, {Ch('1')}},
        {"control string to ESC \\", {"\x1bP1$r0m\x1b\\2"}, {Ch('2')}},
        {"8-bit control string", {"\x9d" "0;title\x9c" "3"}, {Ch('3')}},
        {"control string cut by a line end", {"\x1b]1\r"}, {Enter}},
        {"an ESC in a string that does not end it starts anew", {"\x1b]ab\x1bx"}, {Escape, Ch('x')}},
        // Replies go to the replies, never to the keys.
        {"cursor position report where one is expected", {"\x1b[50;80R"}, {}, {Cursor(50, 80)}, {bottom_right}},
        {"8-bit cursor position report", {"\x9b" "50;80R"}, {}, {Cursor(50, 80)}, {bottom_right}},
        {"extended cursor position report, with the page and without", {"\x1b[?3;7;1R\x1b[?3;7R"}, {},
         {Extended(3, 7), Extended(3, 7)}},
        {"window size report", {"\x1b[8;50;80t"}, {}, {Reply{Reply::WindowSize, 50, 80}}},
        {"other window report", {"\x1b[4;800;640t"}, {Ignored}},
        {"device attributes", {"\x1b[?62;22c\x1b[>1;10;0c"}, {}, {Reply{Reply::DeviceAttributes, 62}, Reply{Reply::DeviceAttributes}}},
        {"device attributes with more fields than a key has, as xterm's",
         {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, {}, {Reply{Reply::DeviceAttributes, 64}}},
        {"cursor colour", {"\x1b]12;rgb:0000/0000/0000\x07\x9d" "12;#ffffff\x9c"}, {},
         {Reply{Reply::CursorColour, 0, 0, "rgb:0000/0000/0000"}, Reply{Reply::CursorColour, 0, 0, "#ffffff"}}},
        {"text colour", {"\x1b]10;rgb:f0f0/f0f0/f0f0\x07"}, {}, {Reply{Reply::TextColour, 0, 0, "rgb:f0f0/f0f0/f0f0"}}},
        {"background colour", {"\x1b]11;rgb:0/0/0\x07"}, {}, {Reply{Reply::BackgroundColour, 0, 0, "rgb:0/0/0"}}},
        {"a colour asked is no reply", {"\x1b]12;?\x07\x1b]11;?\x07\x1b]4;1;rgb:0/0/0\x07"}, {}},
        {"keys around a report", {"1\x1b[50;80R2"}, {Ch('1'), Ch('2')}, {Cursor(50, 80)}, {bottom_right}},
        // However a report is split, and however late its rest comes.
        {"report split after the ESC [", {"\x1b[", "50;80R"}, {}, {Cursor(50, 80)}, {bottom_right}},
        {"report split in a number", {"\x1b[5", "0;80R"}, {}, {Cursor(50, 80)}, {bottom_right}},
        {"report split before the final byte", {"\x1b[50;80", "R0"}, {Ch('0')}, {Cursor(50, 80)}, {bottom_right}},
        {"an ESC alone past its time is the Esc key, and what follows is typed", {"\x1b", "[", "5", ";", "6", "R"},
         {Escape, Ch('['), Ch('5'), Ch(';'), Ch('6'), Ch('R')}},
    });
}

// Where each kind of sequence ends, and what it is read as, at the edges
// of the bytes it takes; and a sequence read afresh after another.
TEST(KeyDecoder, EachSequenceEndsWhereItShould) {
    const CursorArea bottom_right{50, 80, 80};
    ExpectDecoded({
        {"the 7-bit PM and SOS strings", {"\x1b^a b\x1b\\" "1\x1bXc\x07" "2"}, Chars("12")},
        // Each character, from the lowest lead byte of its length to the
        // highest, then a stray continuation byte.
        {"UTF-8 characters of each length end at their last byte",
         {"\xc2\x80\x80\xdf\xbf\x80\xe0\xa0\x80\x80\xef\xbf\xbf\x80\xf0\x90\x80\x80\x80\xf4\x8f\xbf\xbf\x80"},
         std::vector<Key>(12, Ignored)},
        {"bytes that lead no character", {"\xc1\x80\xf5\x80"}, std::vector<Key>(4, Ignored)},
        {"a UTF-8 character cut short by ASCII", {"\xe2\x98zy"}, {Ignored, Ch('z'), Ch('y')}},
        {"SS3 modifiers are the bytes 0 to ?", {"\x1bO0x\x1bO?y\x1bO/z\x1bO@w"},
         {Ignored, Ignored, Ignored, Ch('z'), Ignored, Ch('w')}},
        {"a sequence ending in @", {"\x1b[2@x"}, {Ignored, Ch('x')}},
        {"a sequence with the intermediate /", {"\x1b[1;2/C"}, {Ignored}},
        {"a mouse report ending in M after its numbers", {"\x1b[32;10;5Mab"}, {Ignored, Ch('a'), Ch('b')}},
        {"an arrow with as many fields as are read, and with one more", {"\x1b[1;1;1;1C\x1b[1;1;1;1;1C"},
         {Right, Ignored}},
        {"every digit counts", {"\x1b[8;49;80t"}, {}, {Reply{Reply::WindowSize, 49, 80}}},
        {"numbers stop at 100000", {"\x1b[8;123456789;99999t"}, {}, {Reply{Reply::WindowSize, 100000, 99999}}},
        {"an empty first field is a field", {"\x1b[?;5R"}, {}, {Extended(0, 5)}},
        {"primary device attributes with no first number, or 1", {"\x1b[?c\x1b[?1;2c"}, {},
         {Reply{Reply::DeviceAttributes, 1}, Reply{Reply::DeviceAttributes, 1}}},
        {"a colour of one character, and none", {"\x1b]12;x\x07\x1b]12;\x07"}, {}, {Reply{Reply::CursorColour, 0, 0, "x"}}},
        {"a sequence after one with an intermediate", {"\x1b[2 q\x1b[8;50;80t"}, {Ignored},
         {Reply{Reply::WindowSize, 50, 80}}},
        {"an 8-bit CSI after a private sequence", {"\x1b[?62c\x9b" "50;80R"}, {},
         {Reply{Reply::DeviceAttributes, 62}, Cursor(50, 80)}, {bottom_right}},
        {"a DCS after a colour answer is no answer", {"\x1b]12;#fff\x07\x90" "12;#000\x9c"}, {},
         {Reply{Reply::CursorColour, 0, 0, "#fff"}}},
    });
}

// The key each byte is on its own, as the line editor's fuzzers type them.
TEST(KeyDecoder, KeyForByteIsTheKeyOfOneByteAlone) {
    const struct {
        unsigned char byte;
        Key key;
    } cases[] = {{'\r', Enter},     {'\n', Enter},   {'\b', Backspace}, {0x7f, Backspace}, {0x1b, Escape},
                 {0x04, EndOfLine}, {'\t', Ch(' ')}, {' ', Ch(' ')},    {'~', Ch('~')},    {'a', Ch('a')},
                 {0x00, Ignored},   {0x1f, Ignored},  {0x80, Ignored},   {0x9b, Ignored},   {0xff, Ignored}};
    for (const auto& c : cases) EXPECT_EQ(KeyForByte(c.byte), c.key) << static_cast<int>(c.byte);
}

// ESC [ row ; column R is also what F3 sends with a modifier: only a report
// within an area the program expects counts; the extended form always does.
TEST(KeyDecoder, OnlyAPlainReportWhereTheCursorCanBeIsAReply) {
    const std::vector<CursorArea> probe = {{2, 1, 1}, {2, 2, 3}};
    ExpectDecoded({
        {"Shift-F3", {"\x1b[1;2R"}, {Ignored}, {}, probe},
        {"F3 with every other modifier", {"\x1b[1;3R\x1b[1;5R\x1b[1;6R\x1b[1;16R"}, {Ignored, Ignored, Ignored, Ignored},
         {}, probe},
        {"answers within the areas", {"\x1b[2;1R\x1b[2;2R\x1b[2;3R"}, {}, {Cursor(2, 1), Cursor(2, 2), Cursor(2, 3)},
         probe},
        {"a column past the area", {"\x1b[2;4R"}, {Ignored}, {}, probe},
        {"another row", {"\x1b[3;1R"}, {Ignored}, {}, probe},
        {"no area expected", {"\x1b[2;1R"}, {Ignored}},
        {"one number or three", {"\x1b[2R\x1b[2;1;1R"}, {Ignored, Ignored}, {}, probe},
        {"extended, whatever is expected", {"\x1b[?1;2R"}, {}, {Extended(1, 2)}, probe},
    });
    // One area more than are kept: the oldest is forgotten.
    std::vector<CursorArea> areas;
    for (int row = 1; row <= static_cast<int>(KeyDecoder::MaxCursorAreas) + 1; ++row) areas.push_back({row, 1, 1});
    ExpectDecoded({{"the oldest area of too many", {"\x1b[1;1R\x1b[2;1R"}, {Ignored}, {Cursor(2, 1)}, areas}});
}

// Nothing is held without end: what waits for a time is given up when it
// is up, and an Esc after it is an Esc.
TEST(KeyDecoder, AStringOrMouseReportThatDoesNotEndIsDroppedAndAnEscAfterItCounts) {
    const std::string too_long = std::string(KeyDecoder::LongestSequence - 2, '1');
    ExpectDecoded({
        {"OSC, then keys", {"\x1b]0;title", "1\r"}, {Ch('1'), Enter}},
        {"DCS, then Esc", {"\x1bP", "\x1b"}, {Escape}},
        {"8-bit DCS, SOS, OSC, PM and APC, then keys", {"\x90", "1", "\x98", "2", "\x9d", "3", "\x9e", "4", "\x9f", "5"},
         Chars("12345")},
        {"a string and an Esc in one read", {"\x1b]12;rgb\x1b"}, {Escape}},
        {"8-bit OSC and an Esc in one read", {"\x9d" "ab\x1b"}, {Escape}},
        {"the colour answer past its time: dropped, the rest typed", {"\x1b]12;rg", "b1"}, {Ch('b'), Ch('1')}},
        {"mouse report with no bytes, then keys", {"\x1b[M", "1\r"}, {Ignored, Ch('1'), Enter}},
        {"mouse report with two bytes, then a key", {"\x1b[M!!", "1"}, {Ignored, Ch('1')}},
        {"mouse report cut by an Esc", {"\x1b[M!\x1b"}, {Ignored, Escape}},
        {"mouse report cut by Enter", {"\x1b[M\r1"}, {Ignored, Enter, Ch('1')}},
        {"ESC O, then a key", {"\x1bO", "1"}, {Ignored, Ch('1')}},
        {"ESC [ [, then a key", {"\x1b[[", "1"}, {Ignored, Ch('1')}},
        {"a control sequence past its time still waits, and an Esc ends it", {"\x1b[1", "\x1b"}, {Ignored, Escape}},
        {"an Esc that ends a string of the longest length stays", {"\x1b]" + too_long.substr(1) + "\x1b"}, {Escape}},
    });
}

// A sequence or string longer than any a key sends or a terminal answers is
// given up, but not left to be typed: the rest of it, however long, and its
// end are swallowed.  A line end or another control still ends a string
// and counts; an ESC that does not end it starts anew.
TEST(KeyDecoder, WhatRunsPastTheLongestLengthIsSwallowedToItsEnd) {
    const std::size_t longest = KeyDecoder::LongestSequence;
    const std::string n300(300, 'n'), n10k(10000, 'n');
    std::string parameters;
    for (int i = 0; i < 10000; ++i) parameters += "1;";
    ExpectDecoded({
        {"an OSC of 300 bytes to BEL", {"\x1b]" + n300 + "\x07" "1"}, {Ch('1')}},
        {"an 8-bit OSC of 10 KB to ST", {"\x9d" + n10k + "\x9c" "2"}, {Ch('2')}},
        {"a DCS of 1 KB to ESC \\", {"\x1bP" + std::string(1024, 'q') + "\x1b\\" "3"}, {Ch('3')}},
        {"an APC of 300 bytes to ESC \\", {"\x1b_" + n300 + "\x1b\\" "4"}, {Ch('4')}},
        {"its ESC \\ at the bound itself", {"\x1b]" + std::string(longest - 3, 'n') + "\x1b\\" "5"}, {Ch('5')}},
        {"a string past the bound ended by a line end", {"\x1b]" + n300 + "\r"}, {Enter}},
        {"a string past the bound, an ESC that does not end it", {"\x1b]" + n300 + "\x1bx"}, {Escape, Ch('x')}},
        {"a control sequence of the longest length to its final byte", {"\x1b[" + std::string(longest, '1') + "x6"},
         {Ignored, Ch('6')}},
        {"a control sequence of 10,000 parameters", {"\x1b[" + parameters + "R7"}, {Ignored, Ch('7')}},
        // The longest a reply may be, its ESC and final byte counted, and
        // one byte more.
        {"a reply of the longest length", {"\x1b[8;" + std::string(longest - 10, '0') + "50;80t"}, {},
         {Reply{Reply::WindowSize, 50, 80}}},
        {"a reply a byte longer", {"\x1b[8;" + std::string(longest - 9, '0') + "50;80t"}, {Ignored}},
        // ESC O with its modifiers is no sequence to swallow: given up at
        // the longest length, what follows is typed.
        {"ESC O and modifiers to the longest length", {"\x1bO" + std::string(longest - 2 + 3, '1') + "x"},
         {Ignored, Ch('1'), Ch('1'), Ch('1'), Ch('x')}},
        // What cuts a sequence or string given up begins one of its own,
        // read as ever.
        {"a control sequence past the bound cut by an 8-bit CSI", {"\x1b[" + std::string(300, '1') + "\x9b" "8;50;80t"}, {Ignored},
         {Reply{Reply::WindowSize, 50, 80}}},
        {"a string past the bound cut by a control sequence", {"\x1b]" + n300 + "\x1b[8;50;80t"}, {},
         {Reply{Reply::WindowSize, 50, 80}}},
        // An answer is at most 64 bytes long, its number and ; counted.
        {"a colour answer of 64 bytes", {"\x1b]12;" + std::string(61, 'f') + "\x07"}, {},
         {Reply{Reply::CursorColour, 0, 0, std::string(61, 'f')}}},
        {"a colour answer of 65 bytes", {"\x1b]12;" + std::string(62, 'f') + "\x07"}, {}},
    });
    // However the string comes in pieces.
    KeyDecoder decoder;
    decoder.Feed("\x1b]");
    for (int i = 0; i < 100; ++i) decoder.Feed(std::string(100, 'n'));
    EXPECT_LT(decoder.HeldBytes(), longest);
    decoder.Feed("\x07" "8");
    EXPECT_EQ(decoder.Next(), Ch('8'));
    EXPECT_EQ(decoder.Next(), std::nullopt);
}

// A terminal that sends a string without end does not grow the program:
// no more of it is kept than an answer's length.
TEST(KeyDecoder, AStringWithoutEndTakesNoMemory) {
#if defined(__GLIBC__)
    const auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<long long>(info.uordblks + info.hblkhd);
    };
    KeyDecoder decoder;
    decoder.Feed("\x1b]12;");
    const std::string chunk(4096, 'f');
    const long long before = heap();
    for (int i = 0; i < 1024; ++i) decoder.Feed(chunk);
    EXPECT_LT(heap() - before, 64 * 1024) << "bytes taken by 4 MB of a string";
    decoder.Feed("\x07");
    EXPECT_EQ(decoder.NextReply(), std::nullopt);
#else
    GTEST_SKIP() << "the heap is measured with glibc's mallinfo2";
#endif
}

TEST(KeyDecoder, HoldsALoneEscapeUntilFlushedAndASequenceUntilItsEnd) {
    KeyDecoder decoder;
    decoder.Feed("a\x1b");
    EXPECT_TRUE(decoder.HoldingEscape());
    EXPECT_TRUE(decoder.Holding());
    EXPECT_EQ(decoder.HeldBytes(), 1u);
    EXPECT_EQ(decoder.Next(), Ch('a'));
    EXPECT_EQ(decoder.Next(), std::nullopt);
    // The rest of a sequence may come in a later read.
    decoder.Feed("[");
    EXPECT_FALSE(decoder.Holding());
    EXPECT_TRUE(decoder.Waiting());
    EXPECT_EQ(decoder.HeldBytes(), 2u);
    decoder.Flush();
    EXPECT_EQ(decoder.Next(), std::nullopt);
    decoder.Feed("B");
    EXPECT_FALSE(decoder.Waiting());
    EXPECT_EQ(decoder.HeldBytes(), 0u);
    EXPECT_EQ(decoder.Next(), Ignored);
    // A string holds from its ESC on.
    decoder.Feed("\x1b]12;");
    EXPECT_TRUE(decoder.Holding());
    EXPECT_EQ(decoder.HeldBytes(), 5u);
    decoder.Flush();
    EXPECT_FALSE(decoder.Waiting());
    // At the end of the input a sequence cut short makes nothing, a lone ESC
    // is the Escape key.
    decoder.Feed("\x1b[12");
    decoder.End();
    EXPECT_EQ(decoder.Next(), std::nullopt);
    decoder.Feed("\x1b");
    decoder.End();
    EXPECT_EQ(decoder.Next(), Escape);
    // A sequence that cuts another short is held from its own first byte.
    for (const std::string& next : {std::string("\x9b"), std::string("\x9d"), std::string("\x90"), std::string("\x8f")}) {
        decoder.Feed("\x1b[1" + next);
        EXPECT_EQ(decoder.HeldBytes(), 1u) << static_cast<int>(static_cast<unsigned char>(next[0]));
        decoder.End();
    }
    decoder.Feed("\x1b]ab\x1b[");
    EXPECT_EQ(decoder.HeldBytes(), 2u) << "a CSI that cuts a string";
}

// A set of keys as a sort's: Esc cancelling, a few others not.
constexpr KeySet Controls =
    KeySet().WithCancelling(Escape).With(Ch('+')).With(Ch('c')).With(Left).With(Right);

// Keys of a set taken out of the type-ahead: a cancelling one with what
// came before it, any other alone; an arrow up is not in the set, nor is a
// lone ESC still held back.
TEST(KeyDecoder, TakesTheFirstKeyOfASet) {
    KeyDecoder decoder;
    decoder.Feed("ax\x1b[A");
    EXPECT_FALSE(decoder.Holds(Controls));
    EXPECT_EQ(decoder.Take(Controls), std::nullopt);
    decoder.Feed("\x1b");
    EXPECT_FALSE(decoder.Holds(Controls)) << "a lone ESC is held back until the escape delay";
    decoder.Flush();
    EXPECT_TRUE(decoder.HoldsCancelling(Controls));
    decoder.Feed("1\x1bq+y\x1b[Dz");
    EXPECT_TRUE(decoder.Holds(Controls));
    EXPECT_EQ(decoder.Take(Controls), Escape);
    EXPECT_EQ(decoder.Take(Controls), Escape);
    EXPECT_FALSE(decoder.HoldsCancelling(Controls));
    EXPECT_EQ(decoder.Take(Controls), Ch('+'));
    EXPECT_EQ(decoder.Take(Controls), Left);
    EXPECT_EQ(decoder.Take(Controls), std::nullopt);
    EXPECT_EQ(decoder.Next(), Ch('q'));
    EXPECT_EQ(decoder.Next(), Ch('y'));
    EXPECT_EQ(decoder.Next(), Ch('z'));
    EXPECT_EQ(decoder.Next(), std::nullopt);
}

// Taken from the middle of the ring, wrapped round its end, a key of a set
// leaves the others in their order.
TEST(KeyQueue, TakesAKeyOfASetFromAnywhereInTheRing) {
    KeyQueue queue;
    for (std::size_t i = 0; i < KeyQueue::Capacity; ++i) queue.Push(Ch('a'));
    for (int i = 0; i < 10; ++i) queue.Pop();
    // The next keys wrap round to the start of the ring.
    for (char c : std::string("qc+rs")) queue.Push(Ch(c));
    queue.Push(Right);
    for (char c : std::string("tuvw")) queue.Push(Ch(c));
    ASSERT_EQ(queue.Size(), KeyQueue::Capacity);
    EXPECT_TRUE(queue.Holds(Controls));
    EXPECT_EQ(queue.Take(Controls), Ch('c'));
    EXPECT_EQ(queue.Take(Controls), Ch('+'));
    EXPECT_EQ(queue.Take(Controls), Right);
    EXPECT_FALSE(queue.Holds(Controls));
    EXPECT_EQ(queue.Size(), KeyQueue::Capacity - 3);
    std::string rest;
    while (auto key = queue.Pop()) rest += key->ch;
    EXPECT_EQ(rest, std::string(KeyQueue::Capacity - 10, 'a') + "qrstuvw");
}

// A flood of typing fills the queue and no more: the oldest keys go, never
// an Esc nor what was typed after the last one, so a sort can always be
// stopped and the choice typed after stopping it is kept.
TEST(KeyDecoder, AFullQueueDropsTheOldestKeysButNoEscNorWhatFollowsIt) {
    const std::size_t full = KeyDecoder::MaxKeys;
    const std::string flood(full + 100, 'x');
    struct QueueCase {
        const char* name;
        std::string typed;
        std::vector<Key> front;  // the oldest keys kept
        std::vector<Key> back;   // the newest
    };
    const QueueCase cases[] = {
        {"a flood, then Esc 2 Enter", flood + "\x1b" "2\r", {Ch('x')}, {Ch('x'), Escape, Ch('2'), Enter}},
        {"an Esc in the middle of a flood", std::string(10, 'a') + "\x1b" + flood, {Escape, Ch('x')}, {Ch('x')}},
        {"Esc 2 Enter, then a flood", "\x1b" "2\r" + flood, {Escape, Ch('2'), Enter, Ch('x')}, {Ch('x')}},
        {"a flood of Escs, then a key", std::string(full + 5, '\x1b') + "a", {Escape}, {Escape}},
        {"keys between Escs go oldest first", "\x1b" "a\x1b" + flood + "\x1b" "b", {Escape, Escape, Ch('x')},
         {Escape, Ch('b')}},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        decoder.Feed(c.typed);
        decoder.Flush();
        std::vector<Key> keys;
        while (auto key = decoder.Next()) keys.push_back(*key);
        EXPECT_EQ(keys.size(), full);
        ASSERT_GE(keys.size(), c.front.size() + c.back.size());
        EXPECT_EQ(std::vector<Key>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(c.front.size())), c.front);
        EXPECT_EQ(std::vector<Key>(keys.end() - static_cast<std::ptrdiff_t>(c.back.size()), keys.end()), c.back);
    }
    // Every Esc is kept, and there is room again once they are taken.
    KeyDecoder decoder;
    decoder.Feed(flood + "\x1b" + flood + "\x1b" + flood);
    std::size_t escapes = 0;
    while (decoder.Take(Controls) == Escape) ++escapes;
    EXPECT_EQ(escapes, 2u);
    decoder.Feed("1");
    std::size_t left = 0;
    while (decoder.Next()) ++left;
    EXPECT_EQ(left, full - 1);
}

// Replies beyond the most kept push out the oldest.
TEST(KeyDecoder, KeepsTheNewestReplies) {
    KeyDecoder decoder;
    const int sent = static_cast<int>(KeyDecoder::MaxReplies) + 1;
    for (int rows = 1; rows <= sent; ++rows) decoder.Feed("\x1b[8;" + std::to_string(rows) + ";80t");
    for (int rows = 2; rows <= sent; ++rows) EXPECT_EQ(decoder.NextReply(), (Reply{Reply::WindowSize, rows, 80}));
    EXPECT_EQ(decoder.NextReply(), std::nullopt);
}

// A wait that takes no keys still takes the replies.
TEST(KeyDecoder, DroppingKeysKeepsTheReplies) {
    KeyDecoder decoder;
    decoder.ExpectCursorAt({2, 1, 1});
    decoder.Feed("a");
    decoder.DropKeys(true);
    decoder.Feed("bc\x1b[2;1R\x1b[A\x1b]12;#fff\x07");
    decoder.DropKeys(false);
    decoder.Feed("d");
    EXPECT_EQ(decoder.Next(), Ch('a'));
    EXPECT_EQ(decoder.Next(), Ch('d'));
    EXPECT_EQ(decoder.Next(), std::nullopt);
    EXPECT_EQ(decoder.NextReply(), Cursor(2, 1));
    EXPECT_EQ(decoder.NextReply(), (Reply{Reply::CursorColour, 0, 0, "#fff"}));
    // A lone ESC to be dropped goes once it turns out to be the Escape key;
    // the sequence it begins, if any, counts.
    for (const std::string& rest : {std::string("x"), std::string("[2;1R"), std::string("\x1b")}) {
        decoder.Feed("\x1b");
        decoder.DropHeldEscape();
        decoder.Feed(rest);
        decoder.Flush();
    }
    EXPECT_EQ(decoder.Next(), Ch('x'));
    EXPECT_EQ(decoder.Next(), Escape) << "an ESC after the dropped one is a key";
    EXPECT_EQ(decoder.Next(), std::nullopt);
    EXPECT_EQ(decoder.NextReply(), Cursor(2, 1));
}

// In a string a blank is text like any other (a window's title, a colour's
// name), and in a CSI a byte of the sequence (a cursor style's): it goes on
// to its end and nothing in it is typed.  DEL, as every control, cuts a
// string or a CSI short and counts on its own: the Backspace key.
TEST(KeyDecoder, ABlankStaysInAStringOrSequenceAndAControlCutsIt) {
    ExpectDecoded({
        {"a blank inside a string", {"\x1b]2;two words\x07" "1"}, {Ch('1')}},
        {"a blank inside a sequence", {"\x1b[2 q" "4"}, {Ignored, Ch('4')}},
        {"the control below the blank inside a string", {"\x1b]2;a\x1f" "3"}, {Ignored, Ch('3')}},
        {"the control below the blank inside a sequence", {"\x1b[1\x1f" "2"}, {Ignored, Ignored, Ch('2')}},
        {"a blank inside an answer", {"\x1b]12;dark blue\x07"}, {}, {Reply{Reply::CursorColour, 0, 0, "dark blue"}}},
        {"DEL inside a string", {"\x1b]2;a\x7f" "3"}, {Backspace, Ch('3')}},
        {"DEL inside a sequence", {"\x1b[1\x7f" "2"}, {Ignored, Backspace, Ch('2')}},
        {"DEL inside an 8-bit sequence", {"\x9b" "5\x7f"}, {Ignored, Backspace}},
        // ESC O and ESC [ [ take one byte more, any from the blank to ~.
        {"the byte after ESC O or ESC [ [, from the blank to ~", {"\x1bO 1\x1bO~2\x1b[[~3"},
         {Ignored, Ch('1'), Ignored, Ch('2'), Ignored, Ch('3')}},
        {"a control or DEL after ESC O", {"\x1bO\x1f\x1bO\x7f"}, {Ignored, Ignored, Ignored, Backspace}},
        {"the control below the blank inside a mouse report", {"\x1b[M!\x1f"}, {Ignored, Ignored}},
    });
}

}  // namespace
}  // namespace sortdemo
