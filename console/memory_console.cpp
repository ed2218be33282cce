/*
 * Plays a console from memory: scripted keys carry the time they arrive, and the simulated clock
 * now_ms_ moves as keys are read or pauses run, not with real time. Reads and pauses share the
 * keys_ queue, where ControlBy finds the control key that Take then removes. Screen modes, pauses,
 * tones and random requests are recorded as they are made.
 */
#include "console/memory_console.h"

#include <algorithm>

#include "console/key_decoder.h"

namespace sortdemo {

void MemoryConsole::SetScreenMode(ScreenMode mode) {
    mode_ = mode;
    modes_set_.push_back(mode);
}

void MemoryConsole::Type(std::string_view keys) { TypeAt(TypedAhead, keys); }

void MemoryConsole::TypeAt(std::int64_t ms, std::string_view keys) {
    // The decoder lives for one call, so a sequence split over two calls is not joined; Flush
    // makes a trailing ESC the Escape key.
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

std::deque<MemoryConsole::TypedKey>::iterator MemoryConsole::ControlBy(std::int64_t ms) {
    return std::find_if(keys_.begin(), keys_.end(),
                        [ms](const TypedKey& typed) { return IsControlKey(typed.key) && typed.at_ms <= ms; });
}

Key MemoryConsole::Take(std::deque<TypedKey>::iterator control) {
    const Key key = control->key;
    keys_.erase(key.kind == Key::Escape ? keys_.begin() : control, control + 1);
    return key;
}

std::optional<Key> MemoryConsole::TakeControlKey() {
    const auto control = ControlBy(now_ms_);
    if (control == keys_.end()) return std::nullopt;
    return Take(control);
}

Key MemoryConsole::ReadControlKey() {
    const auto control = ControlBy(INT64_MAX);
    if (control == keys_.end()) return Key{Key::Closed, 0};
    now_ms_ = std::max(now_ms_, control->at_ms);
    return Take(control);
}

int MemoryConsole::PauseMs(int ms) {
    pauses_.push_back(ms);
    if (ms <= 0) return 0;
    // A control key typed before the pause would end ends it then.
    const auto control = ControlBy(now_ms_ + ms);
    if (control == keys_.end()) {
        now_ms_ += ms;
        return 0;
    }
    const std::int64_t start = now_ms_;
    now_ms_ = std::max(now_ms_, control->at_ms);
    // The part of the pause not spent: at 1000 with ms 500, a key due at 1200 moves the clock to
    // 1200 and gives 300. The key stays queued for TakeControlKey.
    return ms - static_cast<int>(now_ms_ - start);
}

void MemoryConsole::SetClockHeld(bool held) {
    // A repeated call must not restart held_since_ or add the same span twice.
    if (held == held_) return;
    if (held) held_since_ = now_ms_;
    else held_ms_ += now_ms_ - held_since_;
    held_ = held;
}

bool MemoryConsole::OpenToneDevice() {
    ++tone_device_opens_;
    return tone_device_;
}

// An end of -1 marks a tone still sounding, which ToneOff looks for.
void MemoryConsole::ToneOn(int hz) { tones_.push_back(Tone{hz, now_ms_, -1}); }

void MemoryConsole::ToneOff() {
    if (!tones_.empty() && tones_.back().end_ms < 0) tones_.back().end_ms = now_ms_;
}

void MemoryConsole::SetClock(int hour, int minute, int second, int hundredths) {
    now_ms_ = ((hour * 60LL + minute) * 60 + second) * 1000 + hundredths * 10LL;
}

TimeStamp MemoryConsole::ReadClock() {
    // The remainder wraps the time at midnight; 3661230 ms then reads as 1:01:01.23.
    const std::int64_t ms = (now_ms_ - HeldMs()) % (24LL * 3600 * 1000);
    return TimeStamp{static_cast<std::uint16_t>(ms / 3600000), static_cast<std::uint16_t>(ms / 60000 % 60),
                     static_cast<std::uint16_t>(ms / 1000 % 60), static_cast<std::uint16_t>(ms / 10 % 100)};
}

int MemoryConsole::RandomBelow(int n) {
    random_requests_.push_back(n);
    if (!scripted_random_.empty()) {
        int v = scripted_random_.front();
        scripted_random_.pop_front();
        // A scripted value is returned as it stands, with no check against n.
        return v;
    }
    return random_.Below(n);
}

}  // namespace sortdemo
