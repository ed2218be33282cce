// The terminal console's event loop: holding while stopped or while the
// window is too small, what the signals ask, acted on before anything is
// drawn, the frames, and the waits.  Every wait is the waiter's.
#include "console/terminal/console_loop.h"

#include <algorithm>
#include <chrono>

#include "console/terminal/status_line.h"

namespace sortdemo {

namespace signals = terminal_signals;
using namespace terminal;

namespace {

Clock::time_point AtTime(ConsoleTime t) { return Clock::time_point(std::chrono::duration_cast<Clock::duration>(t)); }

}  // namespace

TerminalConsole::Impl::Impl(TerminalConsole& con, int in, int out, std::optional<std::uint32_t> given_seed)
    : owner(con),
      out_fd(out),
      waiter(*this),
      input(in),
      output(out, waiter, input),
      full(in, out, input, output, waiter),
      speaker(signals::ProgramSignals()),
      clock(terminal::Now()),
      pacing(input, waiter),
      seed(given_seed) {
    // A write that has to wait for the terminal holds the program; one of a
    // frame is given up once a cancelling key the program watches is typed.
    const HoldHooks hold{[this] { Hold(); }, [this] { Release(); }};
    output.OnWait(hold);
    pacing.OnWait(hold);
    output.GiveUpWhen([this] { return Moot(frame_watch); });
}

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
        if (show)
            Screen().ShowMessage(
                TooSmallMessageHere({Screen().Columns(), Screen().Rows()}, Screen().LeastRows(), out_fd, waiter));
        const Woken woken = waiter.Wait(WaitExits::Input(input.Fd()));
        if (woken.input) input.TakeAndDropKeys();
        // The window may have changed: the message says its new size.
        show = woken.signal;
    }
    Release();
}

// --- Frames and waits --------------------------------------------------------

// What signals asked for comes first, then the screen is drawn.  A stop or
// a change of window that came while the frame was on its way to the
// terminal is acted on once it is there, and the screen drawn again.
void TerminalConsole::Impl::Present(const KeySet* watched, bool cursor_visible) {
    do {
        waiter.ActOnSignals();
        WaitUntilLargeEnough();
        if (!FullScreenOn()) return;
        // The program lays its screen out for the rows the window shows.
        owner.SetRowsShown(Screen().Rows());
        full.GreyCursorOnceItCanBeGivenBack();
        // A frame made moot is not waited for: the terminal's queue goes
        // when the key that cancels is taken.
        if (!pacing.KeepUp([this, watched] { return Moot(watched); })) output.Behind();
        frame_watch = watched;
        const TerminalScreen::Sent sent =
            Screen().Draw(owner.ShownScreen(), cursor_visible, pacing.Question(cursor_visible),
                          {FramePacing::QuestionColumn, FramePacing::QuestionRow});
        frame_watch = nullptr;
        pacing.Sent(sent.bytes, sent.asked);
    } while (FullScreenOn() && waiter.Pending());
}

// A terminal that has gone ends the pause, and the tone with it.
bool TerminalConsole::Impl::Interrupted(const KeySet& wake_on) {
    if (Keys().Holds(wake_on)) return true;
    if (!HungUp()) return false;
    speaker.Stop();
    return true;
}

// Sleeps until the deadline, or until a key comes; a lone ESC waits only a
// moment for the rest of a sequence.  A signal is acted on, and the screen
// shown again at once (a resize repaints it).
void TerminalConsole::Impl::WaitUntil(ConsoleTime deadline, const KeySet& wake_on) {
    Clock::time_point wake = AtTime(deadline);
    if (const auto escape = input.EscapeDeadline()) wake = std::min(wake, *escape);
    const Woken woken = waiter.Wait(WaitExits::Input(input.Fd()).AndUntil(wake));
    if (woken.signal) Present(&wake_on);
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

}  // namespace sortdemo
