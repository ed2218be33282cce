// A console that lives in memory, for tests: a cell grid, a scripted
// keyboard on the consoles' own key queue, a fake clock that moves only when
// the program pauses, recorded pauses and tones, and a seeded random source.
// It is also a listener that keeps what it hears.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/key_queue.h"
#include "console/listener.h"
#include "console/random_source.h"

namespace sortdemo {

class MemoryConsole : public GridConsole, public Listener {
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
    void TakeScreen() override { screen_changes_.push_back(true); }
    void GiveScreenBack() override { screen_changes_.push_back(false); }
    void Refresh(const KeySet& /*watched*/) override {
        ResizedBy(now_ms_);
        ++refreshes_;
    }
    Key ReadKey() override;
    std::optional<Key> TakeKeyOf(const KeySet& keys) override;
    // The next key of the set in the script, whenever it is typed; the
    // clock moves on to then.  None left reads as the input closed.
    Key ReadKeyOf(const KeySet& keys) override;
    int PauseMs(int ms, const KeySet& wake_on) override;
    void DropQueuedOutput() override { ++drops_; }
    void SetClockHeld(bool held) override;
    bool OpenToneDevice() override;
    void ToneOn(int hz) override;
    void ToneOff() override;
    RunTime ReadClock() override { return std::chrono::milliseconds(now_ms_ - HeldMs()); }
    void SeedRandom() override { ++seeds_; }
    int RandomBelow(int n) override;

    // --- Listener ---
    void Announce(std::string_view words) override { announcements_.emplace_back(words); }
    void AnnounceProgress(std::string_view words) override { progress_.emplace_back(words); }
    void BarsDrawn(int set) override { sets_.push_back(set); }

    // --- Keyboard script ---
    // Queues the keys these bytes make, read as a terminal's keyboard sends
    // them (KeyDecoder): '\n' or '\r' is Enter, '\b' or 0x7f Backspace,
    // 0x04 Ctrl-D, Tab a blank, a lone 0x1b Esc, "\x1b[A" one ignored key.
    // When the script runs out the input reads as closed.  These keys are
    // typed ahead: there before the program asks.
    void Type(std::string_view keys) { TypeAt(0, keys); }
    void TypeKey(Key key) { TypeKeyAt(0, key); }
    // Keys typed when the fake clock reaches `ms` (as NowMs counts), after
    // those already scripted and no sooner than they were: TakeKeyOf and
    // PauseMs see them only from then on, and ReadKey waiting for them
    // moves the clock on to then.
    void TypeAt(std::int64_t ms, std::string_view keys);
    void TypeKeyAt(std::int64_t ms, Key key);
    std::size_t KeysLeft() const { return typed_.Size() + coming_.size(); }

    // --- Screen ---
    // A row as UTF-8 text, trailing blanks removed.
    std::string Row(int row) const { return Cp437ToUtf8(Screen().RowBytes(row)); }
    int ColourAt(int col, int row) const { return Screen().At(col, row).colour; }
    // Row `row` of the window, as the console shows the screen's rows on it.
    std::string ShownRow(int row) const { return Cp437ToUtf8(ShownScreen().RowBytes(row)); }
    // The window shows `rows` of the screen's rows from now on, or once the
    // fake clock reaches `ms` (after the resizes already scripted): the
    // program hears of it at its next pause, refresh or key read, or in a
    // pause or key wait that runs past that time.
    void SetWindowRows(int rows) { SetRowsShown(rows); }
    void ResizeAt(std::int64_t ms, int rows) { resizes_.push_back(Resize{ms, rows}); }
    // true for every TakeScreen, false for every GiveScreenBack, in order.
    const std::vector<bool>& ScreenChanges() const { return screen_changes_; }

    // --- Clock ---
    // The clock starts at 0 and moves on only with PauseMs, Advance and keys
    // waited for.  ReadClock gives it less the time it was held.
    void Advance(std::int64_t ms) { now_ms_ += ms; }
    // Milliseconds since the start, held time included: the time tones and
    // pauses are recorded in.
    std::int64_t NowMs() const { return now_ms_; }
    // How long the clock has been held in all, and whether it is now.
    std::int64_t HeldMs() const { return held_ms_ + (held_ ? now_ms_ - held_since_ : 0); }
    bool ClockHeld() const { return held_; }

    // --- Records ---
    const std::vector<int>& Pauses() const { return pauses_; }
    const std::vector<Tone>& Tones() const { return tones_; }
    // How often DropQueuedOutput was called.
    int Drops() const { return drops_; }
    // Whether OpenToneDevice finds a device (it does unless told), and how
    // often it was asked.
    void SetToneDevice(bool present) { tone_device_ = present; }
    int ToneDeviceOpens() const { return tone_device_opens_; }
    int Seeds() const { return seeds_; }
    // Every Announce, every AnnounceProgress and every BarsDrawn's set, in
    // order.
    const std::vector<std::string>& Announcements() const { return announcements_; }
    const std::vector<std::string>& ProgressAnnounced() const { return progress_; }
    const std::vector<int>& SetsDrawn() const { return sets_; }
    int Refreshes() const { return refreshes_; }
    // The n of every RandomBelow call, in order.
    const std::vector<int>& RandomRequests() const { return random_requests_; }
    // Values RandomBelow returns before the seeded source takes over.
    void ScriptRandom(std::vector<int> values) { scripted_random_.assign(values.begin(), values.end()); }

private:
    struct TypedKey {
        Key key;
        std::int64_t at_ms;
    };
    struct Resize {
        std::int64_t at_ms;
        int rows;
    };
    // The resizes scripted by `ms` happen, the clock moving on to each.
    void ResizedBy(std::int64_t ms);
    // When the next key (of `keys`, if given) still to come is typed.
    std::optional<std::int64_t> NextKeyAt(const KeySet* keys) const;
    // The keys typed by `ms` go into the queue.
    void TypedBy(std::int64_t ms);
    // When the first key of `keys` still to come is typed, if it is by
    // `ms`: the clock moves on to then, and it is in the queue.
    bool ComesBy(std::int64_t ms, const KeySet& keys);

    std::vector<bool> screen_changes_;
    KeyQueue typed_;                 // typed by now, not yet read
    std::deque<TypedKey> coming_;    // typed later, in the order typed
    std::deque<Resize> resizes_;     // still to come, in order
    std::int64_t now_ms_ = 0;
    bool held_ = false;
    std::int64_t held_since_ = 0;
    std::int64_t held_ms_ = 0;
    std::vector<std::string> announcements_;
    std::vector<std::string> progress_;
    std::vector<int> sets_;
    std::vector<int> pauses_;
    std::vector<Tone> tones_;
    int drops_ = 0;
    bool tone_device_ = true;
    int tone_device_opens_ = 0;
    int seeds_ = 0;
    int refreshes_ = 0;
    RandomSource random_;
    std::vector<int> random_requests_;
    std::deque<int> scripted_random_;
};

}  // namespace sortdemo
