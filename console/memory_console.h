// A console that lives in memory, for tests: a cell grid, a scripted
// keyboard, a fake clock that moves only when the program pauses, recorded
// pauses and tones, and a seeded random source.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/random_source.h"

namespace sortdemo {

class MemoryConsole : public GridConsole {
public:
    // One tone as the program sounded it, in fake-clock milliseconds.
    struct Tone {
        int hz = 0;
        std::int64_t start_ms = 0;
        std::int64_t end_ms = -1;  // -1 while it is still sounding
        bool operator==(const Tone&) const = default;
    };

    // The random source starts from `seed`; SeedRandom only counts calls.
    explicit MemoryConsole(std::uint32_t seed = 1) : random_(seed) {}

    // --- Console ---
    ScreenMode CurrentScreenMode() override { return mode_; }
    void SetScreenMode(ScreenMode mode) override;
    void Refresh() override { ++refreshes_; }
    Key ReadKey() override;
    std::optional<Key> TakeControlKey() override;
    // The next control key in the script, whenever it is typed; the clock
    // moves on to then.  None left reads as the input closed.
    Key ReadControlKey() override;
    int PauseMs(int ms) override;
    void SetClockHeld(bool held) override;
    void Announce(std::string_view words) override { announcements_.emplace_back(words); }
    void AnnounceProgress(std::string_view words) override { progress_.emplace_back(words); }
    void BarsDrawn(int set) override { sets_.push_back(set); }
    bool OpenToneDevice() override;
    void ToneOn(int hz) override;
    void ToneOff() override;
    TimeStamp ReadClock() override;
    void SeedRandom() override { ++seeds_; }
    int RandomBelow(int n) override;

    // --- Keyboard script ---
    // Queues the keys these bytes make, read as a terminal's keyboard sends
    // them (KeyDecoder): '\n' or '\r' is Enter, '\b' or 0x7f Backspace,
    // 0x04 Ctrl-D, Tab a blank, a lone 0x1b Esc, "\x1b[A" one ignored key.
    // When the script runs out the input reads as closed.  These keys are
    // typed ahead: there before the program asks.
    void Type(std::string_view keys);
    void TypeKey(Key key) { keys_.push_back(TypedKey{key, TypedAhead}); }
    // Keys typed when the fake clock reaches `ms` (as NowMs counts), after
    // those already scripted: TakeControlKey and PauseMs see them only from
    // then on, and ReadKey waiting for them moves the clock on to then.
    void TypeAt(std::int64_t ms, std::string_view keys);
    std::size_t KeysLeft() const { return keys_.size(); }

    // --- Screen ---
    // A row as UTF-8 text, trailing blanks removed.
    std::string Row(int row) const { return Cp437ToUtf8(Screen().RowBytes(row)); }
    int ColourAt(int col, int row) const { return Screen().At(col, row).colour; }
    const std::vector<ScreenMode>& ModesSet() const { return modes_set_; }

    // --- Clock ---
    // Sets the time of day; it moves on only with PauseMs, Advance and
    // keys waited for.  ReadClock gives it less the time it was held.
    void SetClock(int hour, int minute, int second, int hundredths);
    void Advance(std::int64_t ms) { now_ms_ += ms; }
    // Milliseconds since the clock's midnight (it may run past a day), held
    // time included: the time tones and pauses are recorded in.
    std::int64_t NowMs() const { return now_ms_; }
    // How long the clock has been held in all, and whether it is now.
    std::int64_t HeldMs() const { return held_ms_ + (held_ ? now_ms_ - held_since_ : 0); }
    bool ClockHeld() const { return held_; }

    // --- Records ---
    const std::vector<int>& Pauses() const { return pauses_; }
    const std::vector<Tone>& Tones() const { return tones_; }
    // Whether OpenToneDevice finds a device (it does unless told), and how
    // often it was asked.
    void SetToneDevice(bool present) { tone_device_ = present; }
    int ToneDeviceOpens() const { return tone_device_opens_; }
    int Seeds() const { return seeds_; }
    // Every Announce, and every BarsDrawn's set, in order.
    const std::vector<std::string>& Announcements() const { return announcements_; }
    // Every AnnounceProgress, in order.
    const std::vector<std::string>& ProgressAnnounced() const { return progress_; }
    const std::vector<int>& SetsDrawn() const { return sets_; }
    int Refreshes() const { return refreshes_; }
    // The n of every RandomBelow call, in order.
    const std::vector<int>& RandomRequests() const { return random_requests_; }
    // Values RandomBelow returns before the seeded source takes over.
    void ScriptRandom(std::vector<int> values) { scripted_random_.assign(values.begin(), values.end()); }

private:
    ScreenMode mode_ = NormalTextMode;
    std::vector<ScreenMode> modes_set_;
    struct TypedKey {
        Key key;
        std::int64_t at_ms;
    };
    static constexpr std::int64_t TypedAhead = INT64_MIN;
    // The first control key typed by `ms`, or keys_.end().
    std::deque<TypedKey>::iterator ControlBy(std::int64_t ms);
    // Takes that key off the queue, the keys before it too if it is Esc.
    Key Take(std::deque<TypedKey>::iterator control);

    std::deque<TypedKey> keys_;
    std::int64_t now_ms_ = 0;
    bool held_ = false;
    std::int64_t held_since_ = 0;
    std::int64_t held_ms_ = 0;
    std::vector<std::string> announcements_;
    std::vector<std::string> progress_;
    std::vector<int> sets_;
    std::vector<int> pauses_;
    std::vector<Tone> tones_;
    bool tone_device_ = true;
    int tone_device_opens_ = 0;
    int seeds_ = 0;
    int refreshes_ = 0;
    RandomSource random_;
    std::vector<int> random_requests_;
    std::deque<int> scripted_random_;
};

}  // namespace sortdemo
