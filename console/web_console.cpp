// The web console's C++ side.  The functions it imports are in
// web_console.js; the three that wait are listed to Asyncify as imports that
// may put the program's stack aside.
#include "console/web_console.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>


extern "C" {
// Hands the terminal UTF-8 text and escape sequences.
void sortdemo_web_write(const char* data, int size);
// Copies up to `capacity` typed bytes into `buffer`; returns how many.
int sortdemo_web_take_input(char* buffer, int capacity);
// Returns once a typed byte is waiting (at once if one is); `paused` says
// that the program waits for keys of a set (a sort paused by its user), not
// for a line.
void sortdemo_web_wait_input(int paused);
// Hands the page's screen reader region words to say: at once, or with
// `progress` 1, how a running sort stands, which the page says now and then.
void sortdemo_web_announce(const char* data, int size, int progress);
// Tells the page whether a sort is paused by its user.
void sortdemo_web_paused(int paused);
// The seed the page's address gives (?seed=N), or -1; the set of it to start
// with (&set=K), 1 unless it says.
double sortdemo_web_page_seed();
int sortdemo_web_page_set();
// Tells the page the seed and the set of the bars drawn, for its link.
void sortdemo_web_bars(double seed, int set);
// Returns at `deadline_ms` on the page's clock, or sooner when a key is
// typed or the page is hidden, having let the browser run; at once while
// the page is hidden.  `pause` is 1 for a pause, 0 for a turn to draw.
void sortdemo_web_sleep_until(double deadline_ms, int pause);
// When the page was last hidden, on the page's clock; -1 while it shows.
double sortdemo_web_hidden_since();
// Returns once the page shows.
void sortdemo_web_wait_visible();
// The page's clock in milliseconds: performance.now().
double sortdemo_web_now_ms();
// Fills `words` with values from the browser's cryptographic source.
void sortdemo_web_random_words(std::uint32_t* words, int count);
// Whether the page has an AudioContext for the tones (1) or not (0).
int sortdemo_web_has_audio();
void sortdemo_web_tone_on(int hz);
void sortdemo_web_tone_off();
// Stops all sound where it is (1), or lets it go on (0).
void sortdemo_web_hold_sound(int held);
// Tells the page whether the program has ended.
void sortdemo_web_ended(int ended);
// The rows of the screen the page shows; the terminal is given that many
// rows when it has others.
int sortdemo_web_rows();
}

namespace sortdemo {

namespace {

// A browser draws about 60 frames a second.
constexpr double FrameMs = 1000.0 / 60.0;
// The page's clock, in milliseconds, on the consoles' scale.
// Rounded, so that a time taken to milliseconds and back is the same time:
// a chain of deadlines does not drift by a nanosecond a pause.
ConsoleTime FromMs(double ms) { return ConsoleTime(std::llround(ms * 1e6)); }
double ToMs(ConsoleTime t) { return static_cast<double>(t.count()) / 1e6; }

// xterm.js with the page's palette, which holds the PC colours in PC order
// and black as its background.
ScreenCodes WebCodes() {
    std::array<std::string, 16> foreground, background;
    for (int c = 0; c < 16; ++c) {
        foreground[static_cast<std::size_t>(c)] = "\x1b[38;5;" + std::to_string(c) + "m";
        background[static_cast<std::size_t>(c)] = "\x1b[48;5;" + std::to_string(c) + "m";
    }
    return Ecma48Codes("\x1b[0;38;5;7m", foreground, background);
}

}  // namespace

WebConsole::WebConsole(std::optional<std::uint32_t> seed)
    : writer_(WebCodes()), clock_(FromMs(sortdemo_web_now_ms())), seed_(seed) {
    last_turn_ms_ = sortdemo_web_now_ms();
}

WebConsole::~WebConsole() { sortdemo_web_tone_off(); }

void WebConsole::TakeScreen() {
    ScreenGrid().SetForeground(7);
    ScreenGrid().Clear();
}

void WebConsole::GiveScreenBack() {
    ScreenGrid().SetForeground(7);
    sortdemo_web_tone_off();
}

void WebConsole::Present(bool cursor_visible) {
    // xterm.js parses a write whole before it draws, so nothing needs hiding
    // while the rows change.
    // The page may show fewer rows (a phone): the program lays its screen
    // out for them before it is drawn.
    const int rows = RowsShown();
    SetRowsShown(std::max(sortdemo_web_rows(), LeastRows));
    if (RowsShown() != rows) writer_.SetWindow(Columns, RowsShown());
    out_.clear();
    writer_.Draw(ShownScreen(), cursor_visible, out_);
    if (!out_.empty()) sortdemo_web_write(out_.data(), static_cast<int>(out_.size()));
}

ConsoleTime WebConsole::Now() { return FromMs(sortdemo_web_now_ms()); }

bool WebConsole::TurnDue(ConsoleTime now) { return ToMs(now) - last_turn_ms_ >= FrameMs; }

void WebConsole::WaitUntil(ConsoleTime deadline, const KeySet& /*wake_on*/) {
    const double asleep = sortdemo_web_now_ms();
    sortdemo_web_sleep_until(ToMs(deadline), pausing_ ? 1 : 0);
    HoldWhileHidden(asleep);
    last_turn_ms_ = sortdemo_web_now_ms();
    // The page woke the sleep to show another number of rows: the screen
    // is drawn again for them now, not at the end of a long pause.
    if (sortdemo_web_rows() != RowsShown()) Present(false);
}

void WebConsole::HoldWhileHidden(double asleep_ms) {
    const double since = sortdemo_web_hidden_since();
    if (since < 0) return;
    // The program ran on until it slept, even if the page was hidden before.
    clock_.HoldProgram(FromMs(std::max(since, asleep_ms)));
    // The tone stops where it is and goes on from there, for the rest of
    // its pause.
    sortdemo_web_hold_sound(1);
    sortdemo_web_wait_visible();
    clock_.ReleaseProgram(Now());
    sortdemo_web_hold_sound(0);
}

void WebConsole::TakeTyped() {
    char bytes[256];
    int got;
    while ((got = sortdemo_web_take_input(bytes, sizeof bytes)) > 0)
        keys_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
    // The terminal hands over each key's bytes at once, so an ESC with
    // nothing after it is the Escape key itself, and a control string or a
    // mouse report cut short ends there.
    keys_.Flush();
}

void WebConsole::Refresh(const KeySet& watched) {
    if (!TurnDue(Now())) return;
    Present(false);
    pausing_ = false;
    pauses_.Pause(*this, 0, watched);
}

Key WebConsole::ReadKey() {
    for (;;) {
        TakeTyped();
        if (auto key = keys_.Next()) return *key;
        Present(true);
        sortdemo_web_wait_input(0);
        last_turn_ms_ = sortdemo_web_now_ms();
    }
}

std::optional<Key> WebConsole::TakeKeyOf(const KeySet& keys) {
    TakeTyped();
    return keys_.Take(keys);
}

Key WebConsole::ReadKeyOf(const KeySet& keys) {
    for (;;) {
        TakeTyped();
        if (auto key = keys_.Take(keys)) return *key;
        Present(false);
        sortdemo_web_wait_input(1);
        last_turn_ms_ = sortdemo_web_now_ms();
    }
}

// The browser's timers wake late, at least 4 ms after a chain of short
// ones; pauses chained to their deadlines keep the lateness from adding up
// over a chart.
int WebConsole::PauseMs(int ms, const KeySet& wake_on) {
    Present(false);
    pausing_ = ms > 0;
    return static_cast<int>(std::chrono::round<std::chrono::milliseconds>(pauses_.Pause(*this, ms, wake_on)).count());
}

void WebConsole::SetClockHeld(bool held) {
    // Only a sort its user paused holds this clock alone.
    if (clock_.SetPaused(held, Now())) sortdemo_web_paused(held ? 1 : 0);
}

void WebConsole::Announce(std::string_view words) {
    sortdemo_web_announce(words.data(), static_cast<int>(words.size()), 0);
}

void WebConsole::AnnounceProgress(std::string_view words) {
    sortdemo_web_announce(words.data(), static_cast<int>(words.size()), 1);
}

bool WebConsole::OpenToneDevice() { return sortdemo_web_has_audio() != 0; }

void WebConsole::ToneOn(int hz) { sortdemo_web_tone_on(hz); }

void WebConsole::ToneOff() { sortdemo_web_tone_off(); }

RunTime WebConsole::ReadClock() { return clock_.Read(Now()); }

void WebConsole::SeedRandom() {
    // A seed of 32 bits, so that a link to the bars can give it as --seed
    // takes it.
    if (seed_) {
        seed_in_use_ = *seed_;
    } else {
        sortdemo_web_random_words(&seed_in_use_, 1);
    }
    random_.Seed(seed_in_use_);
}

void WebConsole::BarsDrawn(int set) { sortdemo_web_bars(static_cast<double>(seed_in_use_), set); }

std::optional<std::uint32_t> WebConsole::PageSeed() {
    const double seed = sortdemo_web_page_seed();
    if (seed < 0) return std::nullopt;
    return static_cast<std::uint32_t>(seed);
}

int WebConsole::PageFirstSet() { return sortdemo_web_page_set(); }

void WebConsole::ShowEnded(bool ended) { sortdemo_web_ended(ended ? 1 : 0); }

int WebConsole::RandomBelow(int n) { return random_.Below(n); }

}  // namespace sortdemo
