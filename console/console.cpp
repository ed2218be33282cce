#include "console/console.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <version>

namespace sortdemo {

void Console::WriteInteger(long value) { WriteText(std::to_string(value)); }

void Console::WriteFixed(double value, int width, int decimals) {
    // to_chars, unlike printf, never takes the decimal point from the locale.
    char digits[400];
#if defined(__cpp_lib_to_chars)
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    const std::string_view text(digits, error == std::errc{} ? static_cast<std::size_t>(end - digits) : 0);
#else
    // A standard library without to_chars for floating point (emscripten's,
    // whose C library has only the C locale, so printf writes a point).
    const int length = std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    const std::string_view text(digits, length > 0 ? std::min(static_cast<std::size_t>(length), sizeof digits - 1) : 0);
#endif
    if (static_cast<int>(text.size()) < width) WriteText(std::string(static_cast<std::size_t>(width) - text.size(), ' '));
    WriteText(text);
}

void Console::WriteFlag(bool flag) { WriteText(flag ? "TRUE" : "FALSE"); }

Key KeyForByte(unsigned char byte) {
    switch (byte) {
        case '\r':
        case '\n': return Key{Key::Enter, 0};
        case '\b':
        case 0x7f: return Key{Key::Backspace, 0};
        case 0x1b: return Key{Key::Escape, 0};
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
        case State::Escape:
            if (byte == '[') {
                state_ = State::Csi;
                return;
            }
            if (byte == 'O') {
                state_ = State::Ss3;
                return;
            }
            // Not a sequence: the ESC was a key of its own.
            Emit(Key{Key::Escape, 0});
            state_ = State::Ground;
            break;
        case State::Csi:
            // Parameters and intermediates run up to a final byte.
            if (byte >= 0x40 && byte <= 0x7e) {
                Emit(Key{Key::Ignored, 0});
                state_ = State::Ground;
                return;
            }
            if (byte >= 0x20 && byte < 0x40) return;
            // A byte no sequence holds cuts it short; it counts on its own.
            Emit(Key{Key::Ignored, 0});
            state_ = State::Ground;
            break;
        case State::Ss3:
            Emit(Key{Key::Ignored, 0});
            state_ = State::Ground;
            if (byte >= 0x20 && byte <= 0x7e) return;
            break;
        case State::Utf8:
            if ((byte & 0xC0) == 0x80) {
                if (--utf8_left_ == 0) {
                    Emit(Key{Key::Ignored, 0});
                    state_ = State::Ground;
                }
                return;
            }
            Emit(Key{Key::Ignored, 0});
            state_ = State::Ground;
            break;
        case State::Ground: break;
    }

    if (byte == 0x1b) {
        state_ = State::Escape;
        return;
    }
    if (byte >= 0xC2 && byte <= 0xF4) {
        state_ = State::Utf8;
        utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        return;
    }
    if (byte == '\n' && after_cr) return;
    after_cr_ = byte == '\r';
    Emit(KeyForByte(byte));
}

void KeyDecoder::Flush() {
    if (state_ == State::Escape) Emit(Key{Key::Escape, 0});
    else if (state_ != State::Ground) Emit(Key{Key::Ignored, 0});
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

}  // namespace sortdemo
