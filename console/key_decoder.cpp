#include "console/key_decoder.h"

#include <algorithm>
#include <utility>

namespace sortdemo {

namespace {

constexpr unsigned char Esc = 0x1b;
constexpr unsigned char Bel = 0x07;
// The 8-bit forms of the introducers, and the string terminator.
constexpr unsigned char Ss3 = 0x8f;
constexpr unsigned char Dcs = 0x90;
constexpr unsigned char Sos = 0x98;
constexpr unsigned char Csi = 0x9b;
constexpr unsigned char St = 0x9c;
constexpr unsigned char Osc = 0x9d;
constexpr unsigned char Pm = 0x9e;
constexpr unsigned char Apc = 0x9f;

constexpr Key EscapeKey{Key::Escape, 0};
constexpr Key IgnoredKey{Key::Ignored, 0};

// Numbers in a sequence stop growing here; no real answer comes near it.
constexpr int LargestNumber = 100000;
// The longest control string kept to be read as a reply.
constexpr std::size_t LongestReplyString = 64;

bool StartsString(unsigned char byte) { return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X'; }

}  // namespace

Key KeyForByte(unsigned char byte) {
    switch (byte) {
        case '\r':
        case '\n': return Key{Key::Enter, 0};
        case '\b':
        case 0x7f: return Key{Key::Backspace, 0};
        case Esc: return EscapeKey;
        case 0x04: return Key{Key::EndOfLine, 0};
        // A Tab ends a token like a blank, and is echoed as one.
        case '\t': return Key{Key::Char, ' '};
        default: break;
    }
    if (byte >= 0x20 && byte < 0x7f) return Key{Key::Char, static_cast<char>(byte)};
    return IgnoredKey;
}

void KeyDecoder::Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<unsigned char>(c));
}

void KeyDecoder::Feed(unsigned char byte) {
    Step(byte);
    if (state_ == State::Ground) return ToGround();
    if (held_ + 1 < LongestSequence) {
        ++held_;
        return;
    }
    // Longer than anything a terminal answers or a key sends.  A control
    // sequence or string is read no more for what it says, but to its end,
    // so that the rest of it is never typed; anything else is given up, and
    // what comes next is read afresh.
    if (state_ == State::Csi || state_ == State::String || state_ == State::StringEscape) {
        swallowing_ = true;
        return;
    }
    if (state_ == State::Ss3) Emit(IgnoredKey);
    ToGround();
}

// A sequence begins with this byte.
void KeyDecoder::Enter(State state) {
    state_ = state;
    held_ = 0;
    swallowing_ = false;
}

void KeyDecoder::Step(unsigned char byte) {
    const bool after_cr = after_cr_;
    after_cr_ = false;
    switch (state_) {
        case State::Ground: break;
        case State::Escape: {
            state_ = State::Ground;
            const bool drop = std::exchange(drop_escape_, false);
            if (byte == '[') {
                StartCsi();
                return;
            }
            if (byte == 'O') {
                state_ = State::Ss3;
                return;
            }
            if (StartsString(byte)) {
                StartString(byte == ']');
                return;
            }
            // Not a sequence: the ESC was a key of its own.
            if (!drop) Emit(EscapeKey);
            break;
        }
        case State::Csi:
            if (byte >= 0x20 && byte <= 0x7e) {
                CsiByte(byte);
                return;
            }
            // A byte no sequence holds cuts it short; it counts on its own.
            Emit(IgnoredKey);
            state_ = State::Ground;
            break;
        case State::LinuxFunction:
        case State::Ss3:
            if (state_ == State::Ss3 && byte >= 0x30 && byte <= 0x3f) return;  // a modifier, as some terminals send
            // The arrows in the keypad's application mode.
            if (state_ == State::Ss3 && (byte == 'C' || byte == 'D')) {
                state_ = State::Ground;
                Emit(Key{byte == 'C' ? Key::Right : Key::Left, 0});
                return;
            }
            state_ = State::Ground;
            Emit(IgnoredKey);
            if (byte >= 0x20 && byte <= 0x7e) return;
            break;
        case State::Mouse:
            // Button, column and row, each a byte of any value from a blank
            // up; a control is never one of them, so it cuts the report.
            if (byte >= 0x20) {
                if (--left_ == 0) {
                    state_ = State::Ground;
                    Emit(IgnoredKey);
                }
                return;
            }
            state_ = State::Ground;
            Emit(IgnoredKey);
            break;
        case State::String:
            if (byte == Bel || byte == St) {
                EndString();
                return;
            }
            if (byte == Esc) {
                state_ = State::StringEscape;
                return;
            }
            // No answer holds a line end or another control: a user who
            // typed the start of a string by chance keeps the rest.
            if (byte >= 0x20 && byte != 0x7f) {
                if (osc_ && string_.size() <= LongestReplyString) string_ += static_cast<char>(byte);
                return;
            }
            state_ = State::Ground;
            break;
        case State::StringEscape:
            if (byte == '\\') {
                EndString();
                return;
            }
            // The string ended without its terminator; the ESC starts anew.
            state_ = State::Escape;
            held_ = 1;
            swallowing_ = false;
            Step(byte);
            return;
        case State::Utf8:
            if ((byte & 0xC0) == 0x80) {
                if (--left_ == 0) {
                    Emit(IgnoredKey);
                    state_ = State::Ground;
                }
                return;
            }
            Emit(IgnoredKey);
            state_ = State::Ground;
            break;
    }
    Ground(byte, after_cr);
}

void KeyDecoder::Ground(unsigned char byte, bool after_cr) {
    switch (byte) {
        case Esc: Enter(State::Escape); return;
        case Csi:
            Enter(State::Csi);
            StartCsi();
            return;
        case Ss3: Enter(State::Ss3); return;
        case Osc:
            Enter(State::String);
            StartString(true);
            return;
        case Dcs:
        case Sos:
        case Pm:
        case Apc:
            Enter(State::String);
            StartString(false);
            return;
        case St: return;
        default: break;
    }
    if (byte >= 0xC2 && byte <= 0xF4) {
        Enter(State::Utf8);
        left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        return;
    }
    if (byte == '\n' && after_cr) return;
    after_cr_ = byte == '\r';
    Emit(KeyForByte(byte));
}

void KeyDecoder::StartString(bool osc) {
    state_ = State::String;
    osc_ = osc;
    string_.clear();
}

void KeyDecoder::EndString() {
    state_ = State::Ground;
    // ESC ] 12 ; colour and ESC ] 10 ; colour: the answers to questions of
    // the cursor's colour and the text's.
    if (!osc_ || string_.size() <= 3 || string_.size() > LongestReplyString || string_[3] == '?') return;
    if (string_.compare(0, 3, "12;") == 0) EmitReply(Reply{Reply::CursorColour, 0, 0, string_.substr(3)});
    if (string_.compare(0, 3, "10;") == 0) EmitReply(Reply{Reply::TextColour, 0, 0, string_.substr(3)});
    if (string_.compare(0, 3, "11;") == 0) EmitReply(Reply{Reply::BackgroundColour, 0, 0, string_.substr(3)});
}

void KeyDecoder::StartCsi() {
    state_ = State::Csi;
    marker_ = 0;
    intermediates_ = false;
    any_byte_ = false;
    fields_ = 0;
    std::fill(std::begin(numbers_), std::end(numbers_), 0);
}

void KeyDecoder::CsiByte(unsigned char byte) {
    const bool first = !any_byte_;
    any_byte_ = true;
    if (first && byte == '[') {
        state_ = State::LinuxFunction;
        return;
    }
    if (first && byte == 'M') {
        state_ = State::Mouse;
        left_ = 3;
        return;
    }
    if (byte >= 0x40) {
        EndCsi(byte);
        return;
    }
    if (byte < 0x30) {
        intermediates_ = true;
    } else if (byte >= '0' && byte <= '9') {
        if (fields_ == 0) fields_ = 1;
        if (fields_ <= MaxFields) {
            int& n = numbers_[fields_ - 1];
            n = std::min(n * 10 + (byte - '0'), LargestNumber);
        }
    } else if (byte == ';' || byte == ':') {
        // Counted no further than makes the sequence too long to be a reply.
        fields_ = std::min(std::max(fields_, 1) + 1, MaxFields + 1);
    } else if (first) {
        marker_ = static_cast<char>(byte);  // < = > ?
    }
}

void KeyDecoder::EndCsi(unsigned char final) {
    state_ = State::Ground;
    const bool plain = !intermediates_ && fields_ <= MaxFields && !swallowing_;
    if (plain && final == 'R' && marker_ == '?' && (fields_ == 2 || fields_ == 3)) {
        EmitReply(Reply{Reply::ExtendedCursorPosition, numbers_[0], numbers_[1]});
    } else if (plain && final == 'R' && marker_ == 0 && fields_ == 2 && CursorExpected(numbers_[0], numbers_[1])) {
        EmitReply(Reply{Reply::CursorPosition, numbers_[0], numbers_[1]});
    } else if (plain && final == 't' && marker_ == 0 && fields_ == 3 && numbers_[0] == 8) {
        EmitReply(Reply{Reply::WindowSize, numbers_[1], numbers_[2]});
    } else if (!intermediates_ && final == 'c' && (marker_ == '?' || marker_ == '>')) {
        // Its first field is all that is read, however many follow (xterm
        // sends a dozen).
        EmitReply(Reply{Reply::DeviceAttributes, marker_ == '?' ? std::max(numbers_[0], 1) : 0, 0});
    } else if (plain && (final == 'C' || final == 'D') && marker_ == 0) {
        // An arrow, with a modifier or without.
        Emit(Key{final == 'C' ? Key::Right : Key::Left, 0});
    } else {
        Emit(IgnoredKey);
    }
}

void KeyDecoder::ExpectCursorAt(CursorArea area) {
    if (std::find(cursor_areas_.begin(), cursor_areas_.end(), area) != cursor_areas_.end()) return;
    if (cursor_areas_.size() >= MaxCursorAreas) cursor_areas_.pop_front();
    cursor_areas_.push_back(area);
}

bool KeyDecoder::CursorExpected(int row, int column) const {
    return std::any_of(cursor_areas_.begin(), cursor_areas_.end(),
                       [&](const CursorArea& area) { return area.Holds(row, column); });
}

void KeyDecoder::Emit(Key key) {
    if (!dropping_) keys_.Push(key);
}

void KeyDecoder::EmitReply(Reply reply) {
    if (replies_.size() >= MaxReplies) replies_.pop_front();
    replies_.push_back(reply);
}

// A control sequence and a UTF-8 character wait for their end past Flush.
bool KeyDecoder::Holding() const {
    return state_ != State::Ground && state_ != State::Csi && state_ != State::Utf8;
}

void KeyDecoder::Flush() {
    switch (state_) {
        case State::Escape:
            if (!drop_escape_) Emit(EscapeKey);
            break;
        case State::StringEscape: Emit(EscapeKey); break;
        case State::String: break;
        case State::Mouse:
        case State::Ss3:
        case State::LinuxFunction: Emit(IgnoredKey); break;
        default: return;
    }
    ToGround();
}

void KeyDecoder::End() {
    if (state_ == State::Escape || state_ == State::StringEscape) Emit(EscapeKey);
    ToGround();
}

std::optional<Key> KeyDecoder::Next() { return keys_.Pop(); }

std::optional<Reply> KeyDecoder::NextReply() {
    if (replies_.empty()) return std::nullopt;
    const Reply reply = replies_.front();
    replies_.pop_front();
    return reply;
}

}  // namespace sortdemo
