// The terminal console's insides, shared by its two files: the event loop
// (console_loop.cpp: signals, holds, the frames and the waits) and the
// Console interface over it (terminal_console.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/pause_loop.h"
#include "console/random_source.h"
#include "console/run_clock.h"
#include "console/terminal/frame_pacing.h"
#include "console/terminal/full_screen.h"
#include "console/terminal/signals.h"
#include "console/terminal/terminal_console.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/terminal_output.h"
#include "console/terminal/waiter.h"
#include "console/tone.h"

namespace sortdemo {

namespace terminal {

using Clock = std::chrono::steady_clock;

inline ConsoleTime Now() { return std::chrono::duration_cast<ConsoleTime>(Clock::now().time_since_epoch()); }

}  // namespace terminal

struct TerminalConsole::Impl final : terminal::SignalActions, PauseHost {
    TerminalConsole& owner;
    int out_fd;
    // The keys the program watches while a frame is on its way to the
    // terminal (none, or no frame): a cancelling one typed makes it moot.
    const KeySet* frame_watch = nullptr;

    terminal::Waiter waiter;
    terminal::TerminalInput input;
    terminal::TerminalOutput output;
    terminal::FullScreen full;
    ToneGenerator speaker;
    // The tone the program has on (ToneOn without ToneOff yet), or 0.
    int tone_hz = 0;
    // While the program is held its tone is silent, its pause does not run
    // down, and its clock stands still.
    RunClock clock;
    PauseLoop pauses;
    terminal::FramePacing pacing;
    std::optional<std::uint32_t> seed;
    RandomSource random;

    Impl(TerminalConsole& con, int in, int out, std::optional<std::uint32_t> given_seed);

    KeyDecoder& Keys() { return input.Keys(); }
    // The terminal has gone (it hung up): the program leaves as at the end
    // of its input, at once.
    bool HungUp() const { return input.Closed() || output.HungUp(); }
    terminal::TerminalScreen& Screen() { return full.Screen(); }
    bool FullScreenOn() const { return full.Taken(); }
    void Leave() { full.Leave(terminal::TerminalInput::DrainTime); }
    // Whether a cancelling key of `watched` has made a frame moot.
    bool Moot(const KeySet* watched) { return watched && Keys().HoldsCancelling(*watched); }
    void EndIfSignalled();
    void Hold();
    void Release();
    void WaitUntilLargeEnough();
    // Acts on what the signals asked, then shows the grid: with the cursor
    // while a line is read, given up once a cancelling key of `watched` is
    // typed.
    void Present(const KeySet* watched, bool cursor_visible = false);
    void WaitForKey();
    ToneGenerator::Wait SpeakerWait();

    // --- SignalActions ---
    [[noreturn]] void EndBySignal(int sig) override;
    bool CanSuspend() override { return FullScreenOn(); }
    void Suspend() override;
    void LookAtWindow() override;

    // --- PauseHost ---
    ConsoleTime Now() override { return terminal::Now(); }
    void TakeKeys() override { input.FlushEscape(); }
    bool Interrupted(const KeySet& wake_on) override;
    void WaitUntil(ConsoleTime deadline, const KeySet& wake_on) override;
    ConsoleTime HeldFor(ConsoleTime now) override { return clock.ProgramHeldFor(now); }
};

}  // namespace sortdemo
