// The terminal console's event loop: taking the screen and giving it back,
// the keys, the pauses, holding while stopped or while the window is too
// small, and what the signals ask, acted on before anything is drawn.  Every
// wait is the waiter's.
#include "console/terminal/terminal_console.h"

#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <functional>

#include "console/host.h"
#include "console/pause_loop.h"
#include "console/random_source.h"
#include "console/run_clock.h"
#include "console/terminal/frame_pacing.h"
#include "console/terminal/full_screen.h"
#include "console/terminal/signals.h"
#include "console/terminal/status_line.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/terminal_output.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/waiter.h"
#include "console/tone.h"

namespace sortdemo {

namespace signals = terminal_signals;
using namespace terminal;

namespace {

using Clock = std::chrono::steady_clock;

ConsoleTime Now() { return std::chrono::duration_cast<ConsoleTime>(Clock::now().time_since_epoch()); }
Clock::time_point AtTime(ConsoleTime t) { return Clock::time_point(std::chrono::duration_cast<Clock::duration>(t)); }

}  // namespace

struct TerminalConsole::Impl final : SignalActions, PauseHost {
    TerminalConsole& owner;
    int out_fd;
    bool waiting_for_key = false;
    bool drawing_frame = false;  // Present is handing the terminal a frame
    // Whether Esc, pressed to stop a sort, has made its frame moot.
    const std::function<bool()> frame_moot = [this] { return !waiting_for_key && Keys().HasEscape(); };

    Waiter waiter;
    TerminalInput input;
    TerminalOutput output;
    FullScreen full;
    ToneGenerator speaker;
    // The tone the program has on (ToneOn without ToneOff yet), or 0.
    int tone_hz = 0;
    // While the program is held its tone is silent, its pause does not run
    // down, and its clock stands still.
    RunClock clock;
    PauseLoop pauses;
    FramePacing pacing;
    std::optional<std::uint32_t> seed;
    RandomSource random;

    Impl(TerminalConsole& con, int in, int out, std::optional<std::uint32_t> given_seed)
        : owner(con),
          out_fd(out),
          waiter(*this),
          input(in),
          output(out, waiter, input),
          full(in, out, input, output, waiter),
          speaker(signals::ProgramSignals()),
          clock(Now(), UtcTimeOfDay()),
          pacing(input, waiter),
          seed(given_seed) {
        // A write that has to wait for the terminal holds the program; one
        // of a frame of a sort is given up once Esc is pressed to stop it.
        const HoldHooks hold{[this] { Hold(); }, [this] { Release(); }};
        output.OnWait(hold);
        pacing.OnWait(hold);
        output.GiveUpWhen([this] { return drawing_frame && frame_moot(); });
    }

    KeyDecoder& Keys() { return input.Keys(); }
    // The terminal has gone (it hung up): the program leaves as at the end
    // of its input, at once.
    bool HungUp() const { return input.Closed() || output.HungUp(); }
    TerminalScreen& Screen() { return full.Screen(); }
    bool FullScreenOn() const { return full.Taken(); }
    void Leave() { full.Leave(TerminalInput::DrainTime); }
    void EndIfSignalled();
    void Hold();
    void Release();
    void WaitUntilLargeEnough();
    void Present();
    void WaitForKey();
    ToneGenerator::Wait SpeakerWait();

    // --- SignalActions ---
    [[noreturn]] void EndBySignal(int sig) override;
    bool CanSuspend() override { return FullScreenOn(); }
    void Suspend() override;
    void LookAtWindow() override;

    // --- PauseHost ---
    ConsoleTime Now() override { return sortdemo::Now(); }
    void TakeKeys() override { input.FlushEscape(); }
    bool Interrupted() override;
    void WaitUntil(ConsoleTime deadline) override;
    ConsoleTime HeldFor(ConsoleTime now) override { return clock.ProgramHeldFor(now); }
};

// --- Signals, suspending and holding -----------------------------------------

// The screen is given back, the answers owed taken in first, then the
// program ends by the signal itself, so the shell sees the real cause.  A
// signal that came while the screen was being given back ends it the same way.
void TerminalConsole::Impl::EndBySignal(int sig) {
    speaker.Stop();
    Leave();
    signals::EndBySignal(sig);
}

void TerminalConsole::Impl::EndIfSignalled() {
    if (const int sig = signals::PendingEnd()) EndBySignal(sig);
}

void TerminalConsole::Impl::Suspend() {
    Hold();
    // The tone ramps down before the whole process stops.
    speaker.WaitUntilQuiet(std::chrono::milliseconds(30));
    full.GiveBack();
    // An ending signal that came meanwhile ends the program, given back.
    if (const int sig = signals::PendingEnd()) signals::EndBySignal(sig);
    signals::StopSelf();
    // Continued.
    full.TakeBack();
    signals::TakeResize();
    Release();
}

// Also after a stop that could not be caught: the shell may have changed
// the modes meanwhile.
void TerminalConsole::Impl::LookAtWindow() {
    if (!FullScreenOn()) return;
    full.Resume();
    Screen().Resize(out_fd);
}

void TerminalConsole::Impl::Hold() {
    if (clock.HoldProgram(Now())) speaker.Stop();
}

// The program goes on where it was: the pause with the time it had left,
// and the tone, if one was on, for the rest of its time.
void TerminalConsole::Impl::Release() {
    if (clock.ReleaseProgram(Now()) && tone_hz > 0) speaker.Start(tone_hz);
}

// Holds the program while the window is too small: keys typed at the
// message are dropped, only signals are acted on (Ctrl-C leaves), and a
// terminal that hangs up ends it.  Once the window is large enough the
// screen is painted afresh by the next refresh.
void TerminalConsole::Impl::WaitUntilLargeEnough() {
    if (!FullScreenOn() || Screen().LargeEnough()) return;
    Hold();
    // Keys already typed came before the message, and stay.
    input.Take();
    for (bool show = true; FullScreenOn() && !Screen().LargeEnough() && !HungUp();) {
        if (show) Screen().ShowMessage(TooSmallMessageHere({Screen().Columns(), Screen().Rows()}, out_fd, waiter));
        const Woken woken = waiter.Wait(WaitExits::Input(input.Fd()));
        if (woken.input) input.TakeAndDropKeys();
        // The window may have changed: the message says its new size.
        show = woken.signal;
    }
    Release();
}

// What signals asked for comes first, then the screen is drawn.  A stop or
// a change of window that came while the frame was on its way to the
// terminal is acted on once it is there, and the screen drawn again.
void TerminalConsole::Impl::Present() {
    do {
        waiter.ActOnSignals();
        WaitUntilLargeEnough();
        if (!FullScreenOn()) return;
        full.GreyCursorOnceItCanBeGivenBack();
        // A frame of a sort that Esc has made moot is not waited for: the
        // terminal's queue goes when Esc is taken.
        if (!pacing.KeepUp(frame_moot)) output.Behind();
        drawing_frame = true;
        const TerminalScreen::Sent sent =
            Screen().Draw(owner.ScreenGrid(), waiting_for_key, pacing.Question(waiting_for_key),
                          {FramePacing::QuestionColumn, FramePacing::QuestionRow});
        drawing_frame = false;
        pacing.Sent(sent.bytes, sent.asked);
    } while (FullScreenOn() && waiter.Pending());
}

// A terminal that has gone ends the pause as Esc would, and the tone with it.
bool TerminalConsole::Impl::Interrupted() {
    if (Keys().HasControlKey()) return true;
    if (!HungUp()) return false;
    speaker.Stop();
    return true;
}

// Sleeps until the deadline, or until a key comes; a lone ESC waits only a
// moment for the rest of a sequence.  A signal is acted on, and the screen
// shown again at once (a resize repaints it).
void TerminalConsole::Impl::WaitUntil(ConsoleTime deadline) {
    Clock::time_point wake = AtTime(deadline);
    if (const auto escape = input.EscapeDeadline()) wake = std::min(wake, *escape);
    const Woken woken = waiter.Wait(WaitExits::Input(input.Fd()).AndUntil(wake));
    if (woken.signal) Present();
    if (woken.input) input.Take();
}

// Sleeps until a key or a signal arrives; a lone ESC waits only a moment
// for the rest of a sequence.
void TerminalConsole::Impl::WaitForKey() {
    input.WaitAndTake(waiter, WaitExits::Input(input.Fd()));
}

// While the sound device opens or closes: signals are acted on as ever, so
// Ctrl-C ends the program however long a sound server takes to answer.
ToneGenerator::Wait TerminalConsole::Impl::SpeakerWait() {
    return [this](std::chrono::milliseconds most) { waiter.Wait(WaitExits::Until(Clock::now() + most)); };
}

// --- TerminalConsole ---------------------------------------------------------

bool TerminalConsole::CanRun(std::string& problem, int in_fd, int out_fd) {
    if (!isatty(in_fd)) {
        problem = "standard input is not a terminal; run it in a terminal window.";
        return false;
    }
    if (!isatty(out_fd)) {
        problem = "standard output is not a terminal; run it in a terminal window.";
        return false;
    }
    return CheckTerminal(problem, out_fd);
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

ScreenMode TerminalConsole::CurrentScreenMode() { return impl_->FullScreenOn() ? ColourText80x50 : NormalTextMode; }

void TerminalConsole::SetScreenMode(ScreenMode mode) {
    if (mode == ColourText80x50) {
        impl_->full.Take([this](std::string_view step) { StepTaken(step); });
        impl_->pacing.Answers(impl_->full.CursorReports());
        impl_->Screen().Resize(impl_->out_fd);
        ScreenGrid().SetForeground(7);
        ScreenGrid().Clear();
    } else {
        impl_->speaker.Stop();
        impl_->Leave();
        impl_->EndIfSignalled();
        // A stop that came while the terminal was given back stops the
        // program now; it leaves once continued.
        if (signals::TakeStop()) signals::StopSelf();
    }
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

void TerminalConsole::Refresh() { impl_->Present(); }

Key TerminalConsole::ReadKey() {
    Impl& im = *impl_;
    for (;;) {
        if (auto key = im.Keys().Next()) return *key;
        if (im.HungUp() || !im.FullScreenOn()) return Key{Key::Closed, 0};
        im.waiting_for_key = true;
        im.Present();
        im.waiting_for_key = false;
        if (im.FullScreenOn()) im.WaitForKey();
    }
}

std::optional<Key> TerminalConsole::TakeControlKey() {
    Impl& im = *impl_;
    if (!im.FullScreenOn()) return std::nullopt;
    im.input.Take();
    im.input.FlushEscape();
    // A terminal that has gone stops a sort as Esc would; the menu after it
    // finds the input closed.
    if (im.HungUp()) return Key{Key::Closed, 0};
    const std::optional<Key> key = im.Keys().TakeControlKey();
    // Esc stops the sort: what a slow terminal still holds of it is not
    // waited for, the menu comes next, painted afresh.
    if (key && key->kind == Key::Escape && im.output.DropQueued()) {
        im.pacing.Dropped();
        im.Screen().Resize(im.out_fd);
    }
    return key;
}

Key TerminalConsole::ReadControlKey() {
    Impl& im = *impl_;
    for (;;) {
        if (auto key = TakeControlKey()) return *key;
        if (!im.FullScreenOn()) return Key{Key::Closed, 0};
        // No prompt: the cursor stays hidden.
        im.Present();
        if (im.FullScreenOn()) im.WaitForKey();
    }
}

int TerminalConsole::PauseMs(int ms) {
    impl_->Present();
    const ConsoleTime left = impl_->pauses.Pause(*impl_, ms);
    return static_cast<int>(std::chrono::round<std::chrono::milliseconds>(left).count());
}

void TerminalConsole::SetClockHeld(bool held) { impl_->clock.SetClockHeld(held, Now()); }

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

TimeStamp TerminalConsole::ReadClock() { return impl_->clock.Read(Now()); }

void TerminalConsole::SeedRandom() {
    if (impl_->seed)
        impl_->random.Seed(*impl_->seed);
    else
        impl_->random.SeedFromHost();
}

int TerminalConsole::RandomBelow(int n) { return impl_->random.Below(n); }

}  // namespace sortdemo
