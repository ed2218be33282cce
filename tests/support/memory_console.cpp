/*
 * Plays a scripted keyboard and scripted window resizes against a fake clock, so a program's waits
 * finish at once and repeat exactly. Scripted keys wait in coming_ and pass into typed_ once the
 * clock reaches their time; reads and pauses take from typed_ or move the clock to the next key.
 * Resizes due by then are applied first, since they move the same clock.
 */
#include "tests/support/memory_console.h"

#include <algorithm>

#include "console/key_decoder.h"

namespace sortdemo {

void MemoryConsole::TypeAt(std::int64_t ms, std::string_view keys) {
    KeyDecoder decoder;
    decoder.Feed(keys);
    decoder.Flush();
    while (auto key = decoder.Next()) TypeKeyAt(ms, *key);
}

void MemoryConsole::TypeKeyAt(std::int64_t ms, Key key) {
    // Keeps coming_ sorted by time: a key scripted for 50 after one at 200 is stored at 200.
    // TypedBy can then stop at the first later key, and the first match found is the earliest.
    if (!coming_.empty()) ms = std::max(ms, coming_.back().at_ms);
    coming_.push_back(TypedKey{key, ms});
}

void MemoryConsole::TypedBy(std::int64_t ms) {
    while (!coming_.empty() && coming_.front().at_ms <= ms) {
        typed_.Push(coming_.front().key);
        coming_.pop_front();
    }
}

bool MemoryConsole::ComesBy(std::int64_t ms, const KeySet& keys) {
    const auto key = std::find_if(coming_.begin(), coming_.end(), [&keys](const TypedKey& k) { return keys.Has(k.key); });
    if (key == coming_.end() || key->at_ms > ms) return false;
    now_ms_ = std::max(now_ms_, key->at_ms);
    // Keys outside the set that were typed earlier are queued too, and stay there for later reads.
    TypedBy(now_ms_);
    return true;
}

void MemoryConsole::ResizedBy(std::int64_t ms) {
    while (!resizes_.empty() && resizes_.front().at_ms <= ms) {
        const Resize resize = resizes_.front();
        resizes_.pop_front();
        now_ms_ = std::max(now_ms_, resize.at_ms);
        SetRowsShown(resize.rows);
    }
}

std::optional<std::int64_t> MemoryConsole::NextKeyAt(const KeySet* keys) const {
    const auto key = std::find_if(coming_.begin(), coming_.end(),
                                  [keys](const TypedKey& k) { return keys == nullptr || keys->Has(k.key); });
    if (key == coming_.end()) return std::nullopt;
    return key->at_ms;
}

Key MemoryConsole::ReadKey() {
    ResizedBy(now_ms_);
    TypedBy(now_ms_);
    if (typed_.Size() == 0 && !coming_.empty()) {
        ResizedBy(coming_.front().at_ms);
        now_ms_ = std::max(now_ms_, coming_.front().at_ms);
        TypedBy(now_ms_);
    }
    return typed_.Pop().value_or(Key{Key::Closed, 0});
}

std::optional<Key> MemoryConsole::TakeKeyOf(const KeySet& keys) {
    TypedBy(now_ms_);
    return typed_.Take(keys);
}

Key MemoryConsole::ReadKeyOf(const KeySet& keys) {
    ResizedBy(now_ms_);
    TypedBy(now_ms_);
    if (!typed_.Holds(keys))
        if (const std::optional<std::int64_t> at = NextKeyAt(&keys)) ResizedBy(*at);
    // INT64_MAX accepts a key at any scripted time; with none of the set left, the clock stays
    // where it is.
    if (!typed_.Holds(keys) && !ComesBy(INT64_MAX, keys)) return Key{Key::Closed, 0};
    return *typed_.Take(keys);
}

int MemoryConsole::PauseMs(int ms, const KeySet& wake_on) {
    pauses_.push_back(ms);
    ResizedBy(now_ms_);
    if (ms <= 0) return 0;
    TypedBy(now_ms_);
    // Taken before ResizedBy, which may move now_ms_ partway through the pause.
    const std::int64_t start = now_ms_;
    // A key of the set typed before the pause would end ends it then; the
    // window changes meanwhile as scripted, and the pause goes on.
    if (typed_.Holds(wake_on)) return ms;
    const std::optional<std::int64_t> key_at = NextKeyAt(&wake_on);
    ResizedBy(key_at && *key_at <= start + ms ? *key_at : start + ms);
    // Returns the unspent part: a pause of 100 begun at 1000 and woken at 1030 gives 70. The key
    // stays queued for the next read.
    if (ComesBy(start + ms, wake_on)) return ms - static_cast<int>(now_ms_ - start);
    now_ms_ = start + ms;
    return 0;
}

void MemoryConsole::SetClockHeld(bool held) {
    // A repeated hold must not restart held_since_, or the time held so far would be lost.
    if (held == held_) return;
    if (held) held_since_ = now_ms_;
    else held_ms_ += now_ms_ - held_since_;
    held_ = held;
}

bool MemoryConsole::OpenToneDevice() {
    ++tone_device_opens_;
    return tone_device_;
}

void MemoryConsole::ToneOn(int hz) { tones_.push_back(Tone{hz, now_ms_, -1}); }

void MemoryConsole::ToneOff() {
    if (!tones_.empty() && tones_.back().end_ms < 0) tones_.back().end_ms = now_ms_;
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
