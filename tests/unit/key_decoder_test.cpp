#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace sortdemo {
namespace {

struct Decoded {
    std::vector<Key> keys;
    std::vector<Reply> replies;
};

// The bytes fed in pieces, with the escape delay passing (Flush) after each
// piece, as bytes that come in separate reads.
Decoded Decode(const std::vector<std::string>& pieces) {
    KeyDecoder decoder;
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
    EndOfLine{Key::EndOfLine, 0};
constexpr Key Ch(char c) { return Key{Key::Char, c}; }
Reply Cursor(int row, int col) { return Reply{Reply::CursorPosition, row, col}; }

TEST(KeyDecoder, BytesToKeysAndReplies) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<Key> keys;
        std::vector<Reply> replies = {};
    };
    const Case cases[] = {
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
        {"function key with a modifier in SS3", {"\x1bO2P9"}, {Ignored, Ch('9')}},
        {"function key with parameters", {"\x1b[15;2~5"}, {Ignored, Ch('5')}},
        {"sequence cut by a control", {"\x1b[1\r"}, {Ignored, Enter}},
        {"UTF-8 characters", {"\xc3\xa9\xe2\x98\xbb\xf0\x9f\x98\x80z"}, {Ignored, Ignored, Ignored, Ch('z')}},
        {"stray continuation byte", {"\x80z"}, {Ignored, Ch('z')}},
        // The Linux console's F1 to F5 end in a letter after a second [.
        {"Linux console F1 and F5", {"\x1b[[A\x1b[[E1"}, {Ignored, Ignored, Ch('1')}},
        // A mouse report's three bytes may be anything, letters and digits too.
        {"X10 mouse report", {"\x1b[M !!7"}, {Ignored, Ch('7')}},
        {"X10 mouse report with high bytes", {"\x1b[M\xe3\xa0\xc1z"}, {Ignored, Ch('z')}},
        {"SGR mouse report", {"\x1b[<0;12;5M\x1b[<0;12;5mq"}, {Ignored, Ignored, Ch('q')}},
        {"8-bit CSI", {"\x9b" "A\x9b" "15~x"}, {Ignored, Ignored, Ch('x')}},
        {"8-bit SS3", {"\x8fPy"}, {Ignored, Ch('y')}},
        {"control string to BEL", {"\x1b]11;rgb:0000/0000/0000\x07" "1"}, {Ch('1')}},
        {"control string to ESC \\", {"\x1bP1$r0m\x1b\\2"}, {Ch('2')}},
        {"8-bit control string", {"\x9d" "0;title\x9c" "3"}, {Ch('3')}},
        {"control string cut by a line end", {"\x1b]1\r"}, {Enter}},
        // Replies go to the replies, never to the keys.
        {"cursor position report", {"\x1b[50;80R"}, {}, {Cursor(50, 80)}},
        {"extended cursor position report", {"\x1b[?3;7;1R"}, {}, {Cursor(3, 7)}},
        {"8-bit cursor position report", {"\x9b" "2;9R"}, {}, {Cursor(2, 9)}},
        {"window size report", {"\x1b[8;50;80t"}, {}, {Reply{Reply::WindowSize, 50, 80}}},
        {"other window report", {"\x1b[4;800;640t"}, {Ignored}},
        {"device attributes", {"\x1b[?62;22c\x1b[>1;10;0c"}, {}, {Reply{Reply::DeviceAttributes}, Reply{Reply::DeviceAttributes}}},
        {"cursor colour", {"\x1b]12;rgb:0000/0000/0000\x07\x9d" "12;#ffffff\x9c"}, {},
         {Reply{Reply::CursorColour, 0, 0, "rgb:0000/0000/0000"}, Reply{Reply::CursorColour, 0, 0, "#ffffff"}}},
        {"cursor colour split, to ESC \\", {"\x1b]12;rg", "b:1/2/3\x1b\\"}, {}, {Reply{Reply::CursorColour, 0, 0, "rgb:1/2/3"}}},
        {"text colour split after its number", {"\x1b]10", ";rgb:f0f0/f0f0/f0f0\x07"}, {},
         {Reply{Reply::TextColour, 0, 0, "rgb:f0f0/f0f0/f0f0"}}},
        {"a colour asked is no reply", {"\x1b]12;?\x07\x1b]11;rgb:0/0/0\x07"}, {}},
        {"keys around a report", {"1\x1b[24;1R2"}, {Ch('1'), Ch('2')}, {Cursor(24, 1)}},
        // However a report is split, and however late its rest comes.
        {"report split after the ESC [", {"\x1b[", "24;1R"}, {}, {Cursor(24, 1)}},
        {"report split in a number", {"\x1b[1", ";1R"}, {}, {Cursor(1, 1)}},
        {"report split before the final byte", {"\x1b[12;40", "R0"}, {Ch('0')}, {Cursor(12, 40)}},
        {"an ESC alone past the escape delay is the Esc key, and what follows is typed", {"\x1b", "[", "5", ";", "6", "R"}, {Escape, Ch('['), Ch('5'), Ch(';'), Ch('6'), Ch('R')}},
    };
    for (const Case& c : cases) {
        const Decoded got = Decode(c.pieces);
        EXPECT_EQ(got.keys, c.keys) << c.name;
        EXPECT_EQ(got.replies, c.replies) << c.name;
    }
}

TEST(KeyDecoder, HoldsALoneEscapeUntilFlushedAndASequenceUntilItsEnd) {
    KeyDecoder decoder;
    decoder.Feed("a\x1b");
    EXPECT_TRUE(decoder.HoldingEscape());
    EXPECT_EQ(decoder.Next(), Ch('a'));
    EXPECT_EQ(decoder.Next(), std::nullopt);
    // The rest of a sequence may come in a later read.
    decoder.Feed("[");
    EXPECT_FALSE(decoder.HoldingEscape());
    EXPECT_TRUE(decoder.Waiting());
    decoder.Flush();
    EXPECT_EQ(decoder.Next(), std::nullopt);
    decoder.Feed("B");
    EXPECT_FALSE(decoder.Waiting());
    EXPECT_EQ(decoder.Next(), Ignored);
    decoder.Feed("\x1b");
    decoder.Flush();
    EXPECT_EQ(decoder.Next(), Escape);
    // At the end of the input a sequence cut short makes nothing, a lone ESC
    // is the Escape key.
    decoder.Feed("\x1b[12");
    decoder.End();
    EXPECT_EQ(decoder.Next(), std::nullopt);
    decoder.Feed("\x1b");
    decoder.End();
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

// A flood of typing fills the queue and no more; an Esc still gets in, so
// a sort can always be stopped, and what is dropped is whole keys.
TEST(KeyDecoder, KeysWaitingAreBoundedButEscapeIsNeverDropped) {
    KeyDecoder decoder;
    for (std::size_t i = 0; i < KeyDecoder::MaxKeys + 100; ++i) decoder.Feed(i % 2 ? "\xc3\xa9" : "\x1b[A");
    EXPECT_EQ(decoder.KeyCount(), KeyDecoder::MaxKeys);
    decoder.Feed("z\x1bx\x1b");
    decoder.Flush();
    EXPECT_EQ(decoder.KeyCount(), KeyDecoder::MaxKeys + 1);
    EXPECT_TRUE(decoder.HasEscape());
    EXPECT_TRUE(decoder.DropThroughEscape());
    EXPECT_EQ(decoder.KeyCount(), 0u);
    // Room again: keys come in as before.
    decoder.Feed("1");
    EXPECT_EQ(decoder.Next(), Ch('1'));
}

}  // namespace
}  // namespace sortdemo
