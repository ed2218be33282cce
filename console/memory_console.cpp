#include "console/memory_console.h"

namespace sortdemo {

void MemoryConsole::SetScreenMode(ScreenMode mode) {
    mode_ = mode;
    modes_set_.push_back(mode);
}

void MemoryConsole::Type(std::string_view keys) {
    KeyDecoder decoder;
    decoder.Feed(keys);
    decoder.Flush();
    while (auto key = decoder.Next()) keys_.push_back(*key);
}

Key MemoryConsole::ReadKey() {
    if (keys_.empty()) return Key{Key::Closed, 0};
    Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void MemoryConsole::PauseMs(int ms) {
    pauses_.push_back(ms);
    if (ms > 0) now_ms_ += ms;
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
    return std::uniform_int_distribution<int>(0, n - 1)(random_);
}

}  // namespace sortdemo
