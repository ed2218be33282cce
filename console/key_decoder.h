// The one reader of what a terminal sends: typed keys, and the terminal's
// answers to the program's questions, each on a queue of its own.  Every
// console feeds its input bytes here and nowhere else, so an answer can
// never become a typed key, however it is split or however late it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_queue.h"

namespace sortdemo {

// A terminal's answer to a question the program asked it.
struct Reply {
    enum Kind : std::uint8_t {
        CursorPosition,    // ESC [ row ; column R, where the program expects one
        WindowSize,        // ESC [ 8 ; rows ; columns t
        DeviceAttributes,  // ESC [ ? ... c, or ESC [ > ... c
        CursorColour,      // ESC ] 12 ; colour BEL (or ESC \)
        TextColour,        // ESC ] 10 ; colour BEL (or ESC \): the default foreground
        // ESC [ ? row ; column R, with the page after them on some terminals:
        // the answer to ESC [ ? 6 n, which no key sends.
        ExtendedCursorPosition,
        BackgroundColour,  // ESC ] 11 ; colour BEL (or ESC \): the default background
    };
    Reply() = default;
    explicit Reply(Kind k, int r = 0, int c = 0, std::string text = {})
        : kind(k), rows(r), columns(c), colour(std::move(text)) {}

    Kind kind = DeviceAttributes;
    int rows = 0;     // the cursor's row, the window's rows, or a primary DeviceAttributes' first number
    int columns = 0;  // the cursor's column, or the window's columns
    std::string colour;  // the cursor's or the text's colour as the terminal names it
    bool operator==(const Reply&) const = default;
};

// Where the cursor can be when a terminal answers a question of its
// position: one row, and a run of columns on it.
struct CursorArea {
    int row = 0;
    int first_column = 0;
    int last_column = 0;
    bool Holds(int r, int c) const { return r == row && c >= first_column && c <= last_column; }
    bool operator==(const CursorArea&) const = default;
};

// The key one byte stands for on its own: CR and LF are Enter, BS and DEL
// Backspace, ESC Escape, Ctrl-D the end of a line, Tab a blank, printable
// ASCII itself; any other byte is a key the editor ignores.
Key KeyForByte(unsigned char byte);

// Turns the bytes a terminal sends into keys and replies.
//
// A control sequence (ESC [ ... final byte, ESC O and a byte, their 8-bit
// forms, the Linux console's ESC [ [ and a letter, a mouse report ESC [ M
// and three bytes) is one ignored key, unless it is a reply, which goes to
// the replies, or the Left or Right arrow (CSI D or C, SS3 D or C), which is
// a key of its own; a UTF-8 character outside ASCII is one ignored key too.  A
// control string (ESC ] ..., ESC P ..., up to BEL or ESC \) makes nothing,
// unless it is the cursor's colour or the text's, a reply.  CR LF is one
// Enter.
//
// Nothing is held without end.  A lone ESC is held back, since it may start
// a sequence, until the next byte shows it does not or Flush says its time
// is up; so is a control string, a mouse report, and ESC O or ESC [ [ with
// what has come of them, which Flush then gives up.  A control byte (ESC
// among them) cuts short a mouse report or a sequence under way, and counts
// on its own.  A control sequence (ESC [ ...) waits for its end past Flush,
// since the rest of a terminal's answer may come in a later read.  One that
// runs to LongestSequence bytes, or a string that does, is given up but
// swallowed to its end (a sequence's final byte, a string's terminator),
// however long: no byte of it becomes a key.
class KeyDecoder {
public:
    // Keys beyond this many waiting push out the oldest, but never an Esc
    // nor a key typed after the last Esc (KeyQueue).
    static constexpr std::size_t MaxKeys = KeyQueue::Capacity;
    static constexpr std::size_t MaxReplies = 16;
    // No sequence or string the program needs is this long.
    static constexpr std::size_t LongestSequence = 256;
    // Areas beyond this many expected forget the oldest.
    static constexpr std::size_t MaxCursorAreas = 8;

    void Feed(std::string_view bytes);
    void Feed(unsigned char byte);
    // The bytes held back have waited as long as they may: a lone ESC is
    // the Escape key, and so is an ESC that came inside a control string; a
    // control string is dropped; a mouse report, ESC O or ESC [ [ is an
    // ignored key.  A control sequence or a UTF-8 character under way stays.
    void Flush();
    // The input has ended: an ESC held back is the Escape key, and whatever
    // else was under way is dropped.
    void End();
    // Whether a lone ESC is held back.
    bool HoldingEscape() const { return state_ == State::Escape; }
    // Whether Flush would change anything: whether the bytes held back are
    // given up once they have waited.
    bool Holding() const;
    // Whether bytes are held back until the rest of a sequence comes.
    bool Waiting() const { return state_ != State::Ground; }
    // How many bytes are held back, from the first of the sequence under
    // way; always below LongestSequence.
    std::size_t HeldBytes() const { return held_; }
    // Whether the sequence or string under way ran to LongestSequence and
    // is being swallowed to its end.
    bool Swallowing() const { return swallowing_; }

    // ESC [ row ; column R answers ESC [ 6 n, and is also what F3 sends with
    // a modifier (ESC [ 1 ; 2 R is Shift-F3): it is a reply only within an
    // area the program said it expects the cursor in, and otherwise an
    // ignored key.  An area stays expected, so that an answer however late
    // is still taken off.
    void ExpectCursorAt(CursorArea area);

    // While on, the keys decoded are dropped as they come; replies still
    // count.
    void DropKeys(bool on) { dropping_ = on; }
    // The lone ESC held back is dropped, whenever it turns out to be the
    // Escape key; if it begins a sequence, the sequence counts as ever.
    void DropHeldEscape() { drop_escape_ = state_ == State::Escape; }

    // The next whole key, oldest first.
    std::optional<Key> Next();
    // Whether a key of `keys` is among the whole keys; whether one that
    // cancels is.
    bool Holds(const KeySet& keys) const { return keys_.Holds(keys); }
    bool HoldsCancelling(const KeySet& keys) const { return keys_.HoldsCancelling(keys); }
    // The first key of `keys` among the whole keys, taken out of them: one
    // that cancels with every key before it, any other alone.
    std::optional<Key> Take(const KeySet& keys) { return keys_.Take(keys); }

    // The next reply, oldest first.
    std::optional<Reply> NextReply();

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,         // after ESC
        Csi,            // after ESC [ or CSI
        LinuxFunction,  // after ESC [ [
        Mouse,          // after ESC [ M: three bytes of report follow
        Ss3,            // after ESC O or SS3
        String,         // after ESC ], ESC P and the like
        StringEscape,   // an ESC inside a string: ESC \ ends it
        Utf8,
    };
    static constexpr int MaxFields = 4;

    void Step(unsigned char byte);
    void ToGround() {
        state_ = State::Ground;
        held_ = 0;
        swallowing_ = false;
        drop_escape_ = false;
    }
    void Ground(unsigned char byte, bool after_cr);
    void Enter(State state);
    void StartCsi();
    void CsiByte(unsigned char byte);
    void EndCsi(unsigned char final);
    void Emit(Key key);
    void EmitReply(Reply reply);
    void StartString(bool osc);
    void EndString();
    bool CursorExpected(int row, int column) const;

    State state_ = State::Ground;
    std::size_t held_ = 0;   // bytes of the sequence under way, its first included
    int left_ = 0;           // continuation bytes (UTF-8) or report bytes (mouse) still to come
    bool after_cr_ = false;  // the last byte was CR, so a LF is part of it
    bool swallowing_ = false;
    bool drop_escape_ = false;  // DropHeldEscape
    bool dropping_ = false;
    // The control sequence under way: its private marker ('?', '>', ...),
    // whether it has intermediates, its numeric fields.
    char marker_ = 0;
    bool intermediates_ = false;
    bool any_byte_ = false;
    int fields_ = 0;
    int numbers_[MaxFields] = {};
    // The control string under way, if it may be a reply (OSC, kept up to a
    // reply's length).
    bool osc_ = false;
    std::string string_;
    std::deque<CursorArea> cursor_areas_;
    KeyQueue keys_;
    std::deque<Reply> replies_;
};

}  // namespace sortdemo
