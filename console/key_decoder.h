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

namespace sortdemo {

// One key as the line editor sees it.
struct Key {
    enum Kind : std::uint8_t {
        Char,       // a printable ASCII character, in ch
        Enter,
        Backspace,
        Escape,
        EndOfLine,  // Ctrl-D: ends the input when the line is empty
        Closed,     // the input is closed; every later read is Closed too
        Ignored,    // any other key (function keys, non-ASCII, controls)
    };
    Kind kind = Ignored;
    char ch = 0;
    bool operator==(const Key&) const = default;
};

// A terminal's answer to a question the program asked it.
struct Reply {
    enum Kind : std::uint8_t {
        CursorPosition,    // ESC [ row ; column R
        WindowSize,        // ESC [ 8 ; rows ; columns t
        DeviceAttributes,  // ESC [ ? ... c, or ESC [ > ... c
        CursorColour,      // ESC ] 12 ; colour BEL (or ESC \)
        TextColour,        // ESC ] 10 ; colour BEL (or ESC \): the default foreground
    };
    Reply() = default;
    explicit Reply(Kind k, int r = 0, int c = 0, std::string text = {})
        : kind(k), rows(r), columns(c), colour(std::move(text)) {}

    Kind kind = DeviceAttributes;
    int rows = 0;     // the cursor's row, or the window's rows
    int columns = 0;  // the cursor's column, or the window's columns
    std::string colour;  // the cursor's or the text's colour as the terminal names it
    bool operator==(const Reply&) const = default;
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
// the replies; a UTF-8 character outside ASCII is one ignored key too.  A
// control string (ESC ] ..., ESC P ..., up to BEL or ESC \) makes nothing,
// unless it is the cursor's colour or the text's, a reply.
// A lone ESC is held back, since it may start a sequence, until the next
// byte shows it does not or Flush says no byte followed in time.  A sequence
// that has begun waits for its end however long that takes.  CR LF is one
// Enter.
class KeyDecoder {
public:
    // Keys beyond this many waiting are dropped as they come, except Esc:
    // a flood of typing cannot grow without bound, and can always be stopped.
    static constexpr std::size_t MaxKeys = 4096;
    static constexpr std::size_t MaxReplies = 16;

    void Feed(std::string_view bytes);
    void Feed(unsigned char byte);
    // No byte came within the escape delay: an ESC held back is the Escape
    // key, and a control string is given up.  A control sequence under way
    // stays so, and so does a string that may be a colour answered: the
    // rest of a terminal's answer may come in a later read.
    void Flush();
    // The input has ended: an ESC held back is the Escape key, and whatever
    // else was under way is dropped.
    void End();
    // Whether a lone ESC is held back until the escape delay has passed.
    bool HoldingEscape() const { return state_ == State::Escape; }
    // Whether bytes are held back until the rest of a sequence comes.
    bool Waiting() const { return state_ != State::Ground; }

    // The next whole key, oldest first.
    std::optional<Key> Next();
    bool HasKey() const { return !keys_.empty(); }
    // Whether an Escape is among the whole keys.
    bool HasEscape() const;
    // If an Escape is among the whole keys, drops it and every key before
    // it, and returns true.
    bool DropThroughEscape();
    // How many whole keys are waiting, and dropping all but the `count`
    // oldest.
    std::size_t KeyCount() const { return keys_.size(); }
    void KeepKeys(std::size_t count) {
        if (keys_.size() > count) keys_.resize(count);
    }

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

    void Ground(unsigned char byte, bool after_cr);
    void StartCsi();
    void CsiByte(unsigned char byte);
    void EndCsi(unsigned char final);
    void Emit(Key key);
    void EmitReply(Reply reply);
    void StartString(bool osc);
    void EndString();

    State state_ = State::Ground;
    int left_ = 0;           // continuation bytes (UTF-8) or report bytes (mouse) still to come
    bool after_cr_ = false;  // the last byte was CR, so a LF is part of it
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
    std::deque<Key> keys_;
    std::deque<Reply> replies_;
};

}  // namespace sortdemo
