#include "console/memory_console.h"

#include <algorithm>

namespace sortdemo {

void MemoryConsole::SetScreenMode(ScreenMode mode) {
    mode_ = mode;
    modes_set_.push_back(mode);
}

void MemoryConsole::Type(std::string_view keys) { TypeAt(TypedAhead, keys); }

void MemoryConsole::TypeAt(std::int64_t ms, std::string_view keys) {
    KeyDecoder decoder;
    decoder.Feed(keys);
    decoder.Flush();
    while (auto key = decoder.Next()) keys_.push_back(TypedKey{*key, ms});
}

Key MemoryConsole::ReadKey() {
    if (keys_.empty()) return Key{Key::Closed, 0};
    const TypedKey typed = keys_.front();
    keys_.pop_front();
    now_ms_ = std::max(now_ms_, typed.at_ms);
    return typed.key;
}

std::deque<MemoryConsole::TypedKey>::iterator MemoryConsole::EscapeBy(std::int64_t ms) {
    return std::find_if(keys_.begin(), keys_.end(),
                        [ms](const TypedKey& typed) { return typed.key.kind == Key::Escape && typed.at_ms <= ms; });
}

bool MemoryConsole::TakeEscape() {
    const auto escape = EscapeBy(now_ms_);
    if (escape == keys_.end()) return false;
    keys_.erase(keys_.begin(), escape + 1);
    return true;
}

void MemoryConsole::PauseMs(int ms) {
    pauses_.push_back(ms);
    if (ms <= 0) return;
    // An Esc typed before the pause would end ends it then.
    const auto escape = EscapeBy(now_ms_ + ms);
    now_ms_ = escape == keys_.end() ? now_ms_ + ms : std::max(now_ms_, escape->at_ms);
}

bool MemoryConsole::OpenToneDevice() {
    ++tone_device_opens_;
    return tone_device_;
}

void MemoryConsole::ToneOn(int hz) { tones_.push_back(Tone{hz, now_ms_, -1}); }

void MemoryConsole::ToneOff() {
    if (!tones_.empty() && tones_.back().end_ms < 0) tones_.back().end_ms = now_ms_;
}

void MemoryConsole::SetClock(int hour, int minute, int second, int hundredths) {
    now_ms_ = ((hour * 60LL + minute) * 60 + second) * 1000 + hundredths * 10LL;
}

TimeStamp MemoryConsole::ReadClock() {
    const std::int64_t ms = now_ms_ % (24LL * 3600 * 1000);
    return TimeStamp{static_cast<std::uint16_t>(ms / 3600000), static_cast<std::uint16_t>(ms / 60000 % 60),
                     static_cast<std::uint16_t>(ms / 1000 % 60), static_cast<std::uint16_t>(ms / 10 % 100)};
}

int MemoryConsole::RandomBelow(int n) {
    random_requests_.push_back(n);
    if (!scripted_random_.empty()) {
        int v = scripted_random_.front();
        scripted_random_.pop_front();
        return v;
    }
    return random_.Below(n);
}

}  // namespace sortdemo
