// A key as the consoles give it, and a set of keys, as the console's waits
// and reads take one: which keys end a pause, which a read takes.
#pragma once

#include <cstdint>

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
        Left,       // the arrow keys Left and Right
        Right,      // the last kind
    };
    Kind kind = Ignored;
    char ch = 0;
    bool operator==(const Key&) const = default;
};

// Keys by their kind, and printable characters each by itself.  A key of a
// set may also cancel: taken, it takes every key typed before it along,
// and while it waits a frame that a slow terminal has not yet taken is
// given up, since what it cancels need not be seen.
class KeySet {
public:
    constexpr KeySet() = default;

    // The set with `key` in it too, cancelling or not.
    constexpr KeySet With(Key key) const {
        KeySet set = *this;
        set.members_.Add(key);
        return set;
    }
    constexpr KeySet WithCancelling(Key key) const {
        KeySet set = With(key);
        set.cancelling_.Add(key);
        return set;
    }
    constexpr bool Has(Key key) const { return members_.Has(key); }
    constexpr bool Cancels(Key key) const { return cancelling_.Has(key); }

private:
    struct Mask {
        std::uint16_t kinds = 0;          // a bit a kind, Char aside
        std::uint64_t chars[2] = {0, 0};  // a bit a character code below 128
        constexpr void Add(Key key) {
            if (key.kind != Key::Char) {
                kinds = static_cast<std::uint16_t>(kinds | (1u << key.kind));
            } else if (const auto code = static_cast<unsigned char>(key.ch); code < 128) {
                chars[code / 64] |= std::uint64_t{1} << (code % 64);
            }
        }
        constexpr bool Has(Key key) const {
            if (key.kind != Key::Char) return (kinds >> key.kind) & 1u;
            const auto code = static_cast<unsigned char>(key.ch);
            return code < 128 && ((chars[code / 64] >> (code % 64)) & 1u);
        }
    };
    Mask members_;
    Mask cancelling_;
};

}  // namespace sortdemo
