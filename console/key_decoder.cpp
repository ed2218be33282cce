#include "console/key_decoder.h"

#include <algorithm>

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
        case Esc: return Key{Key::Escape, 0};
        case 0x04: return Key{Key::EndOfLine, 0};
        // A Tab ends a token like a blank, and is echoed as one.
        case '\t': return Key{Key::Char, ' '};
        default: break;
    }
    if (byte >= 0x20 && byte < 0x7f) return Key{Key::Char, static_cast<char>(byte)};
    return Key{Key::Ignored, 0};
}

void KeyDecoder::Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<unsigned char>(c));
}

void KeyDecoder::Feed(unsigned char byte) {
    const bool after_cr = after_cr_;
    after_cr_ = false;
    switch (state_) {
        case State::Ground: break;
        case State::Escape:
            state_ = State::Ground;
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
            Emit(Key{Key::Escape, 0});
            break;
        case State::Csi:
            if (byte >= 0x20 && byte <= 0x7e) {
                CsiByte(byte);
                return;
            }
            // A byte no sequence holds cuts it short; it counts on its own.
            Emit(Key{Key::Ignored, 0});
            state_ = State::Ground;
            break;
        case State::LinuxFunction:
        case State::Ss3:
            if (state_ == State::Ss3 && byte >= 0x30 && byte <= 0x3f) return;  // a modifier, as some terminals send
            state_ = State::Ground;
            Emit(Key{Key::Ignored, 0});
            if (byte >= 0x20 && byte <= 0x7e) return;
            break;
        case State::Mouse:
            // Button, column and row, each a byte of any value.
            if (--left_ == 0) {
                state_ = State::Ground;
                Emit(Key{Key::Ignored, 0});
            }
            return;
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
            state_ = State::Ground;
            if (byte == '\\') {
                EndString();
                return;
            }
            // The string ended without its terminator; the ESC starts anew.
            state_ = State::Escape;
            Feed(byte);
            return;
        case State::Utf8:
            if ((byte & 0xC0) == 0x80) {
                if (--left_ == 0) {
                    Emit(Key{Key::Ignored, 0});
                    state_ = State::Ground;
                }
                return;
            }
            Emit(Key{Key::Ignored, 0});
            state_ = State::Ground;
            break;
    }
    Ground(byte, after_cr);
}

void KeyDecoder::Ground(unsigned char byte, bool after_cr) {
    switch (byte) {
        case Esc: state_ = State::Escape; return;
        case Csi: StartCsi(); return;
        case Ss3: state_ = State::Ss3; return;
        case Osc: StartString(true); return;
        case Dcs:
        case Sos:
        case Pm:
        case Apc: StartString(false); return;
        case St: return;
        default: break;
    }
    if (byte >= 0xC2 && byte <= 0xF4) {
        state_ = State::Utf8;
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
        fields_ = std::max(fields_, 1) + 1;
    } else if (first) {
        marker_ = static_cast<char>(byte);  // < = > ?
    }
}

void KeyDecoder::EndCsi(unsigned char final) {
    state_ = State::Ground;
    const bool plain = !intermediates_ && fields_ <= MaxFields;
    if (plain && final == 'R' && (marker_ == 0 || marker_ == '?') && fields_ >= 2) {
        EmitReply(Reply{Reply::CursorPosition, numbers_[0], numbers_[1]});
    } else if (plain && final == 't' && marker_ == 0 && fields_ == 3 && numbers_[0] == 8) {
        EmitReply(Reply{Reply::WindowSize, numbers_[1], numbers_[2]});
    } else if (plain && final == 'c' && (marker_ == '?' || marker_ == '>')) {
        EmitReply(Reply{Reply::DeviceAttributes, 0, 0});
    } else {
        Emit(Key{Key::Ignored, 0});
    }
}

void KeyDecoder::Emit(Key key) {
    if (keys_.size() >= MaxKeys) {
        // Full: only an Esc gets in, and one is as good as several.
        if (key.kind != Key::Escape || keys_.back().kind == Key::Escape) return;
    }
    keys_.push_back(key);
}

void KeyDecoder::EmitReply(Reply reply) {
    if (replies_.size() >= MaxReplies) replies_.pop_front();
    replies_.push_back(reply);
}

void KeyDecoder::Flush() {
    if (state_ == State::Escape) {
        Emit(Key{Key::Escape, 0});
        state_ = State::Ground;
    } else if (state_ == State::String || state_ == State::StringEscape) {
        // A string that may be a colour answered waits for the rest of the
        // answer, as a control sequence does; any other is given up.
        const auto starts = [this](std::string_view reply) {
            return string_.compare(0, std::min(reply.size(), string_.size()), reply.substr(0, string_.size())) == 0;
        };
        if (!osc_ || !(starts("12;") || starts("10;"))) state_ = State::Ground;
    }
}

void KeyDecoder::End() {
    if (state_ == State::Escape) Emit(Key{Key::Escape, 0});
    state_ = State::Ground;
}

bool KeyDecoder::HasEscape() const {
    return std::find(keys_.begin(), keys_.end(), Key{Key::Escape, 0}) != keys_.end();
}

bool KeyDecoder::DropThroughEscape() {
    const auto escape = std::find(keys_.begin(), keys_.end(), Key{Key::Escape, 0});
    if (escape == keys_.end()) return false;
    keys_.erase(keys_.begin(), escape + 1);
    return true;
}

std::optional<Key> KeyDecoder::Next() {
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<Reply> KeyDecoder::NextReply() {
    if (replies_.empty()) return std::nullopt;
    const Reply reply = replies_.front();
    replies_.pop_front();
    return reply;
}

}  // namespace sortdemo
