// The terminal console's event loop: taking the screen and giving it back,
// the keys, the pauses, holding while stopped or while the window is too
// small, and acting on signals before anything is drawn.
#include "console/terminal/terminal_console.h"

#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>

#include "console/host.h"
#include "console/pacing.h"
#include "console/terminal/fd_io.h"
#include "console/terminal/full_screen.h"
#include "console/terminal/signals.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/terminal_output.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/window_size.h"
#include "console/tone.h"

namespace sortdemo {

namespace signals = terminal_signals;
using namespace terminal;

namespace {

using Clock = std::chrono::steady_clock;

// How long leaving waits at most for an answer still to come, or the rest of
// one begun, so that it does not land in the shell's input.
constexpr std::chrono::milliseconds AnswerDrainTime{TerminalInput::ReplyDelay};

ConsoleTime Now() { return std::chrono::duration_cast<ConsoleTime>(Clock::now().time_since_epoch()); }
Clock::time_point AtTime(ConsoleTime t) { return Clock::time_point(std::chrono::duration_cast<Clock::duration>(t)); }

}  // namespace

struct TerminalConsole::Impl {
    TerminalConsole& owner;
    int out_fd;
    bool waiting_for_key = false;

    TerminalInput input;
    TerminalOutput output;
    FullScreen full;
    ToneGenerator speaker;
    // The tone the program has on (ToneOn without ToneOff yet), or 0.
    int tone_hz = 0;
    // While the program is held its tone is silent and its pause does not
    // run down.
    HoldClock holds;
    PauseChain pauses;
    RandomSource random;

    Impl(TerminalConsole& con, int in, int out)
        : owner(con),
          out_fd(out),
          input(in),
          output(out),
          full(in, out, input, output),
          speaker(signals::ProgramSignals()) {
        // A write that has to wait for the terminal holds the program: no
        // tone sounds through it, and no pause runs down.
        output.OnWait([this] { Hold(); }, [this] { Release(); });
    }

    KeyDecoder& Keys() { return input.Keys(); }
    // The terminal has gone (it hung up): the program leaves as at the end
    // of its input, at once.
    bool HungUp() const { return input.Closed() || output.HungUp(); }
    TerminalScreen& Screen() { return full.Screen(); }
    bool FullScreenOn() const { return full.Taken(); }
    void Leave(Clock::duration drain = AnswerDrainTime) { full.Leave(drain); }
    void EndIfSignalled();
    void CheckSignals();
    void Suspend();
    void Hold();
    void Release();
    void WaitUntilLargeEnough();
    void Present();
    bool SleepUntil(Clock::time_point& deadline);
    void WaitForSpeaker(std::chrono::milliseconds most);
};

// The one place an ending signal is acted on: the screen is given back,
// then the program ends by the signal itself, so the shell sees the real
// cause.  A signal that came while the screen was being given back ends it
// the same way.
void TerminalConsole::Impl::EndIfSignalled() {
    if (const int sig = signals::PendingEnd()) {
        speaker.Stop();
        Leave(Clock::duration::zero());
        signals::EndBySignal(sig);
    }
}

// --- Signals, suspending and holding -----------------------------------------

void TerminalConsole::Impl::CheckSignals() {
    signals::Drain();
    EndIfSignalled();
    if (signals::TakeStop() && FullScreenOn()) Suspend();
    if (signals::TakeResize() && FullScreenOn()) {
        // Also after a stop that could not be caught: the shell may have
        // changed the modes meanwhile.
        full.Resume();
        Screen().Resize(out_fd);
    }
}

void TerminalConsole::Impl::Suspend() {
    Hold();
    // The tone ramps down before the whole process stops.
    speaker.WaitUntilQuiet(std::chrono::milliseconds(30));
    full.GiveBack();
    signals::StopSelf();
    // Continued.
    full.TakeBack();
    signals::TakeResize();
    Release();
}

void TerminalConsole::Impl::Hold() {
    if (holds.Hold(Now())) speaker.Stop();
}

// The program goes on where it was: the pause with the time it had left,
// and the tone, if one was on, for the rest of its time.
void TerminalConsole::Impl::Release() {
    if (holds.Release(Now()) && tone_hz > 0) speaker.Start(tone_hz);
}

// Holds the program while the window is too small: keys typed at the
// message are dropped, only signals are acted on (Ctrl-C leaves).  Once the
// window is large enough the screen is painted afresh by the next refresh.
void TerminalConsole::Impl::WaitUntilLargeEnough() {
    if (!FullScreenOn() || Screen().LargeEnough()) return;
    Hold();
    while (FullScreenOn() && !Screen().LargeEnough()) {
        Screen().ShowMessage(TooSmallMessage({Screen().Columns(), Screen().Rows()}, MultiplexerAround()));
        const Ready ready = WaitForInput(input.Fd(), signals::WakeFd(), ConsoleTime(-1));
        if (ready.input) input.TakeAndDropKeys();
        CheckSignals();
    }
    Release();
}

// What signals asked for comes first, then the screen is drawn.
void TerminalConsole::Impl::Present() {
    CheckSignals();
    WaitUntilLargeEnough();
    if (!FullScreenOn()) return;
    full.GreyCursorOnceItCanBeGivenBack();
    Screen().Draw(owner.ScreenGrid(), waiting_for_key);
}

// Sleeps until `deadline`, acting on signals as they come and taking in
// the keys typed meanwhile.  Returns false as soon as Esc is pressed on its
// own, true at the deadline.  Time the program is held does not count: the
// deadline moves on by it.
bool TerminalConsole::Impl::SleepUntil(Clock::time_point& deadline) {
    for (ConsoleTime held_before = holds.Total();; held_before = holds.Total()) {
        input.FlushEscape();
        if (Keys().HasEscape()) return false;
        if (HungUp()) {
            speaker.Stop();
            return false;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return true;
        Clock::time_point wake = deadline;
        if (const auto escape = input.EscapeDeadline()) wake = std::min(wake, *escape);
        const Ready ready = WaitForInput(input.Fd(), signals::WakeFd(), std::max(wake - now, Clock::duration{}));
        if (ready.wake) {
            // A signal: act on it (a resize repaints at once), then sleep on
            // to the same deadline, or as much later as the program was held.
            Present();
            deadline += std::chrono::duration_cast<Clock::duration>(holds.Total() - held_before);
        }
        if (ready.input) input.Take();
    }
}

// While the sound device opens or closes: signals are acted on as ever, so
// Ctrl-C ends the program however long a sound server takes to answer.
void TerminalConsole::Impl::WaitForSpeaker(std::chrono::milliseconds most) {
    if (WaitForInput(-1, signals::WakeFd(), most).wake) CheckSignals();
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

TerminalConsole::TerminalConsole(int in_fd, int out_fd) : impl_(std::make_unique<Impl>(*this, in_fd, out_fd)) {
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
    // most.  The character type goes back once the device's worker is done
    // or left behind, not while it may still read it.
    im.speaker.Close(ToneGenerator::DefaultCloseTime,
                     [&im](std::chrono::milliseconds most) { im.WaitForSpeaker(most); });
    im.full.GiveLocaleBack();
}

ScreenMode TerminalConsole::CurrentScreenMode() { return impl_->FullScreenOn() ? ColourText80x50 : NormalTextMode; }

void TerminalConsole::SetScreenMode(ScreenMode mode) {
    if (mode == ColourText80x50) {
        impl_->full.Take([this](std::string_view step) { StepTaken(step); });
        impl_->Screen().Resize(impl_->out_fd);
        ScreenGrid().SetForeground(7);
        ScreenGrid().Clear();
    } else {
        impl_->speaker.Stop();
        impl_->Leave();
        impl_->EndIfSignalled();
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
        impl_->output.Write("\n");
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
        if (!im.FullScreenOn()) continue;
        // Sleep until a key or a signal arrives; a lone ESC waits only a
        // moment for the rest of a sequence.
        ConsoleTime timeout(-1);
        if (const auto escape = im.input.EscapeDeadline())
            timeout = std::max(ConsoleTime{}, std::chrono::duration_cast<ConsoleTime>(*escape - Clock::now()));
        const Ready ready = WaitForInput(im.input.Fd(), signals::WakeFd(), timeout);
        if (!ready.input && !ready.wake) im.Keys().Flush();
        if (ready.input) im.input.Take();
    }
}

bool TerminalConsole::TakeEscape() {
    Impl& im = *impl_;
    if (!im.FullScreenOn()) return false;
    im.input.Take();
    im.input.FlushEscape();
    // A terminal that has gone stops a sort as Esc would; the menu after it
    // finds the input closed.
    return im.Keys().DropThroughEscape() || im.HungUp();
}

void TerminalConsole::PauseMs(int ms) {
    Impl& im = *impl_;
    im.Present();
    if (ms <= 0) return;
    Clock::time_point deadline = AtTime(im.pauses.Deadline(Now(), std::chrono::milliseconds(ms)));
    // Esc cuts the pause short; the next pause then runs from when it did.
    const bool whole = im.SleepUntil(deadline);
    im.pauses.Ended(whole ? deadline.time_since_epoch() : Now());
}

bool TerminalConsole::OpenToneDevice() {
    Impl& im = *impl_;
    return im.speaker.Open(ToneGenerator::DefaultOpenTime,
                           [&im](std::chrono::milliseconds most) { im.WaitForSpeaker(most); });
}

void TerminalConsole::ToneOn(int hz) {
    impl_->tone_hz = hz;
    // Held, the tone waits for the program to go on; for a terminal that
    // has gone there is none.
    if (!impl_->holds.Held() && !impl_->HungUp()) impl_->speaker.Start(hz);
}

void TerminalConsole::ToneOff() {
    impl_->tone_hz = 0;
    impl_->speaker.Stop();
}

TimeStamp TerminalConsole::ReadClock() { return ReadUtcClock(); }

void TerminalConsole::SeedRandom() { impl_->random.SeedFromHost(); }

int TerminalConsole::RandomBelow(int n) { return impl_->random.Below(n); }

}  // namespace sortdemo
