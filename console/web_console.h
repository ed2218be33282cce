// The console in a web page: the program compiled to WebAssembly, its screen
// on an xterm.js terminal, its tones through WebAudio.
//
// The program writes into an 80x50 cell grid, as on the terminal; the cells
// that changed go to the terminal as escape sequences at most once per
// animation frame, and at every pause and key wait.  Pauses and key waits
// block through Asyncify: the program's stack is put aside, the browser runs
// (draws, takes keys, plays sound), and the program carries on where it was.
// The other half, web_console.js, writes to the terminal the page made and
// keeps the typed bytes, the audio context, the clock and the random source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/frame_writer.h"
#include "console/key_decoder.h"
#include "console/listener.h"
#include "console/pause_loop.h"
#include "console/random_source.h"
#include "console/run_clock.h"

namespace sortdemo {

// Also the listener of the program's words, which the page's screen reader
// region says, and of the sets of bars drawn, for the page's link to them.
class WebConsole : public GridConsole, public Listener, private PauseHost {
public:
    // SeedRandom seeds with `seed` when there is one, otherwise with one
    // the page's random source draws; either way the page is told the seed
    // and the set of every BarsDrawn, for its link to the bars.
    explicit WebConsole(std::optional<std::uint32_t> seed = std::nullopt);
    ~WebConsole() override;
    WebConsole(const WebConsole&) = delete;
    WebConsole& operator=(const WebConsole&) = delete;

    // Both show the same 80x50 terminal; the screen given back stands for
    // the page as it first showed it, light grey on black.
    void TakeScreen() override;
    void GiveScreenBack() override;
    // Shows what was written once a frame's time has passed since the
    // browser last had a turn, and gives it one; otherwise it waits for the
    // next pause, key wait or frame.
    void Refresh(const KeySet& watched) override;
    Key ReadKey() override;
    std::optional<Key> TakeKeyOf(const KeySet& keys) override;
    Key ReadKeyOf(const KeySet& keys) override;
    int PauseMs(int ms, const KeySet& wake_on) override;
    void SetClockHeld(bool held) override;
    bool OpenToneDevice() override;
    void ToneOn(int hz) override;
    void ToneOff() override;
    RunTime ReadClock() override;
    void SeedRandom() override;
    int RandomBelow(int n) override;

    // --- Listener: the page's screen reader region says the words, these
    // at once, the progress at most every few seconds.
    void Announce(std::string_view words) override;
    void AnnounceProgress(std::string_view words) override;
    void BarsDrawn(int set) override;

    // Tells the page whether the program has ended, so that the line under
    // the terminal says how to start it again.
    static void ShowEnded(bool ended);
    // The bars the page's address asks for (?seed=N&set=K): the seed, if
    // it gives one, and the set of it to start with, 1 unless it says.
    static std::optional<std::uint32_t> PageSeed();
    static int PageFirstSet();

private:
    // Sends the terminal the cells that changed since the last time, the
    // cursor's place, and whether it shows.
    void Present(bool cursor_visible);
    // Takes the bytes typed so far into the key decoder.
    void TakeTyped();

    // --- PauseHost: the page's clock, and a turn for the browser until a
    // deadline or a key, whichever comes first.  A browser that has not had
    // a turn for a frame gets one even when the deadline has passed.
    ConsoleTime Now() override;
    void TakeKeys() override { TakeTyped(); }
    bool Interrupted(const KeySet& wake_on) override { return keys_.Holds(wake_on); }
    bool TurnDue(ConsoleTime now) override;
    // Also returns when the page is hidden, after holding the program until
    // it shows again (see HoldWhileHidden).
    void WaitUntil(ConsoleTime deadline, const KeySet& wake_on) override;
    ConsoleTime HeldFor(ConsoleTime now) override { return clock_.ProgramHeldFor(now); }

    // A hidden page holds the program, as Ctrl-Z does on the terminal: the
    // sound stops where it is, and no pause runs down nor the run clock on
    // until the page shows again.  The program is held from when the page
    // was hidden, or from `asleep_ms`, when it began to wait, if that was
    // later.
    void HoldWhileHidden(double asleep_ms);

    FrameWriter writer_;      // knows what the terminal shows
    std::string out_;         // escape sequences on their way to the terminal

    KeyDecoder keys_;
    double last_turn_ms_ = 0.0;      // when the browser last had a turn
    bool pausing_ = false;           // a wait is a pause (true) or a turn to draw
    PauseLoop pauses_;
    RunClock clock_;
    std::optional<std::uint32_t> seed_;
    std::uint32_t seed_in_use_ = 0;  // what SeedRandom seeded with
    RandomSource random_;
};

}  // namespace sortdemo
