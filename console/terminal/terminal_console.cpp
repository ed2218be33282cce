// The Console interface on a real terminal, over the event loop of
// console_loop.cpp: taking the screen and giving it back, the screen's
// writes, the keys, the pauses, the tones, the clock and the random source.
#include "console/terminal/terminal_console.h"

#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>

#include "console/terminal/console_loop.h"
#include "console/terminal/terminfo.h"

namespace sortdemo {

namespace signals = terminal_signals;
using terminal::Now;

bool TerminalConsole::CanRun(std::string& problem, int in_fd, int out_fd) {
    if (!isatty(in_fd)) {
        problem = "standard input is not a terminal; run it in a terminal window.";
        return false;
    }
    if (!isatty(out_fd)) {
        problem = "standard output is not a terminal; run it in a terminal window.";
        return false;
    }
    return terminal::CheckTerminal(problem, out_fd);
}

TerminalConsole::TerminalConsole(int in_fd, int out_fd, std::optional<std::uint32_t> seed)
    : impl_(std::make_unique<Impl>(*this, in_fd, out_fd, seed)) {
#ifdef __linux__
    // Wake from pauses on time rather than up to 50 microseconds late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

TerminalConsole::~TerminalConsole() {
    Impl& im = *impl_;
    im.speaker.Stop();
    im.Leave();
    // The terminal is given back first: a sound server that no longer
    // answers delays only the end of the process, by the close's bound at
    // most.
    im.speaker.Close(ToneGenerator::DefaultCloseTime, im.SpeakerWait());
}

void TerminalConsole::TakeScreen() {
    impl_->full.Take([this](std::string_view step) { StepTaken(step); });
    impl_->pacing.Answers(impl_->full.CursorReports());
    impl_->Screen().Resize(impl_->out_fd);
    ScreenGrid().SetForeground(7);
    ScreenGrid().Clear();
}

void TerminalConsole::GiveScreenBack() {
    impl_->speaker.Stop();
    impl_->Leave();
    impl_->EndIfSignalled();
    // A stop that came while the terminal was given back stops the program
    // now; it leaves once continued.
    if (signals::TakeStop()) signals::StopSelf();
}

void TerminalConsole::ClearScreen() {
    if (impl_->FullScreenOn())
        GridConsole::ClearScreen();
    else
        impl_->full.ClearNormalScreen();
}

void TerminalConsole::WriteText(std::string_view cp437) {
    if (impl_->FullScreenOn())
        GridConsole::WriteText(cp437);
    else
        impl_->full.WriteLine(cp437);
}

void TerminalConsole::WriteCell(unsigned char code) {
    // Straight into the grid: a chart is thousands of cells.
    if (impl_->FullScreenOn()) return GridConsole::WriteCell(code);
    const char byte = static_cast<char>(code);
    impl_->full.WriteLine(std::string_view(&byte, 1));
}

void TerminalConsole::WriteNewLine() {
    if (impl_->FullScreenOn())
        GridConsole::WriteNewLine();
    else
        impl_->full.NewLine();
}

void TerminalConsole::Refresh(const KeySet& watched) { impl_->Present(&watched); }

Key TerminalConsole::ReadKey() {
    Impl& im = *impl_;
    for (;;) {
        if (auto key = im.Keys().Next()) return *key;
        if (im.HungUp() || !im.FullScreenOn()) return Key{Key::Closed, 0};
        im.Present(nullptr, true);
        if (im.FullScreenOn()) im.WaitForKey();
    }
}

std::optional<Key> TerminalConsole::TakeKeyOf(const KeySet& keys) {
    Impl& im = *impl_;
    if (!im.FullScreenOn()) return std::nullopt;
    im.input.Take();
    im.input.FlushEscape();
    // A terminal that has gone gives no more keys; the menu after it finds
    // the input closed.
    if (im.HungUp()) return Key{Key::Closed, 0};
    return im.Keys().Take(keys);
}

Key TerminalConsole::ReadKeyOf(const KeySet& keys) {
    Impl& im = *impl_;
    for (;;) {
        if (auto key = TakeKeyOf(keys)) return *key;
        if (!im.FullScreenOn()) return Key{Key::Closed, 0};
        // No prompt: the cursor stays hidden.
        im.Present(&keys);
        if (im.FullScreenOn()) im.WaitForKey();
    }
}

int TerminalConsole::PauseMs(int ms, const KeySet& wake_on) {
    impl_->Present(&wake_on);
    const ConsoleTime left = impl_->pauses.Pause(*impl_, ms, wake_on);
    return static_cast<int>(std::chrono::round<std::chrono::milliseconds>(left).count());
}

// What a slow terminal still holds is not waited for: the screen is
// painted afresh.
void TerminalConsole::DropQueuedOutput() {
    Impl& im = *impl_;
    if (!im.FullScreenOn() || !im.output.DropQueued()) return;
    im.pacing.Dropped();
    im.Screen().Resize(im.out_fd);
}

void TerminalConsole::SetClockHeld(bool held) { impl_->clock.SetPaused(held, Now()); }

bool TerminalConsole::OpenToneDevice() {
    Impl& im = *impl_;
    return im.speaker.Open(ToneGenerator::DefaultOpenTime, im.SpeakerWait());
}

void TerminalConsole::ToneOn(int hz) {
    impl_->tone_hz = hz;
    // Held, the tone waits for the program to go on; for a terminal that
    // has gone there is none.
    if (!impl_->clock.ProgramHeld() && !impl_->HungUp()) impl_->speaker.Start(hz);
}

void TerminalConsole::ToneOff() {
    impl_->tone_hz = 0;
    impl_->speaker.Stop();
}

RunTime TerminalConsole::ReadClock() { return impl_->clock.Read(Now()); }

void TerminalConsole::SeedRandom() {
    if (impl_->seed)
        impl_->random.Seed(*impl_->seed);
    else
        impl_->random.SeedFromHost();
}

int TerminalConsole::RandomBelow(int n) { return impl_->random.Below(n); }

}  // namespace sortdemo
