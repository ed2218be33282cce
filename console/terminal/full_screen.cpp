#include "console/terminal/full_screen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "console/cell_screen.h"
#include "console/console.h"
#include "console/terminal/crash_restore.h"
#include "console/terminal/locale_choice.h"
#include "console/terminal/signals.h"
#include "console/terminal/utf8_probe.h"

namespace sortdemo::terminal {

namespace signals = terminal_signals;

namespace {

// The modes the program runs in: keys read one by one as they come, not
// echoed, CR not made LF; output sent as it is written, LF not made CR LF
// nor CR LF; no flushing of what is queued at an interrupt.  Ctrl-C,
// Ctrl-Z and Ctrl-S keep their meanings.
struct termios ProgramModes(const struct termios& shell) {
    struct termios modes = shell;
    modes.c_iflag &= static_cast<tcflag_t>(~ICRNL);
    modes.c_oflag &= static_cast<tcflag_t>(~(ONLCR | OCRNL));
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    modes.c_lflag |= NOFLSH;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace

void FullScreen::SetProgramModes() const { tcsetattr(in_fd_, TCSANOW, &program_modes_); }

void FullScreen::Resume() {
    if (!taken_) return;
    SetProgramModes();
    screen_.Forget();
}

void FullScreen::Record(Takeover::Step step, const StepHook& on_step) {
    const std::string name = step.name;
    steps_.Record(std::move(step));
    if (on_step) on_step(name);
    // An ending signal that came during the step ends the program now, with
    // the step given back too.
    waiter_.ActOnSignals(false);
}

void FullScreen::Take(const StepHook& on_step) {
    if (taken_) return;
    try {
        // Our handlers go in first, so that no signal finds the terminal
        // changed and nobody to give it back.
        if (!signals::Install()) throw std::runtime_error("cannot make a pipe for the signal handlers");
        Record({"signals", [] { signals::Restore(); }, [] { signals::Install(); }, [] { signals::CloseWakePipe(); }},
               on_step);

        // The program's modes, for the whole run: the terminal's input
        // quiet from here on, so that an answer that comes late is never
        // shown.
        if (tcgetattr(in_fd_, &saved_modes_) != 0) throw std::runtime_error("cannot read the terminal's modes");
        program_modes_ = ProgramModes(saved_modes_);
        SetProgramModes();
        Record({"modes", [this] { tcsetattr(in_fd_, TCSANOW, &saved_modes_); }, [this] { SetProgramModes(); }, nullptr},
               on_step);

        MuteStderr(on_step);
        if (auto loaded = TerminalStrings::Load(out_fd_)) strings_ = *loaded;

        // Recorded before the question is asked: an ending signal that comes
        // while the answer is awaited gives back the alternate screen too.
        steps_.Record({"probe",
                       [this] {
                           if (probe_screen_)
                               output_.Write(whole_region_ + strings_.plain + strings_.leave_alternate);
                           probe_screen_ = false;
                       },
                       nullptr, nullptr});
        const std::optional<bool> terminal_utf8 = ProbeUtf8();
        if (on_step) on_step("probe");
        // One that came after the last wait ends the program before the
        // screen is drawn.
        waiter_.ActOnSignals(false);

        // The main thread's alone: kept while suspended, given back with
        // the rest for good.
        const bool utf8 = ctype_.Choose(terminal_utf8);
        Record({"locale", nullptr, nullptr, [this] { ctype_.GiveBack(); }}, on_step);

        // The PC switched to its 80x50 mode; a terminal window too small
        // for the screen is asked to become large enough, and given its own
        // size back on the way out.  With UTF-8 the chart can be drawn at
        // half height, and 24 rows are enough.
        least_rows_ = utf8 ? Console::LeastRows : ScreenRows;
        AskForFullWindow();
        Record({"size", [this] { GiveWindowBack(); }, [this] { AskForFullWindow(); }, nullptr}, on_step);

        // The probe's alternate screen is the full screen's; one switch to
        // it, and one back.
        screen_.Start(out_fd_, output_, utf8, seen_);
        // The window's title names the demo while the screen is its.
        output_.Write((probe_screen_ ? "" : strings_.enter_alternate) + TitleOn());
        probe_screen_ = false;
        ArmCrashRestore();
        Record({"screen",
                [this] {
                    signals::DisarmCrashRestore();
                    // Plain colours and the cursor shown on both screens:
                    // some terminals bring back on the normal screen the
                    // cursor's visibility or the colours they had when
                    // they left it.
                    output_.Write(whole_region_ + strings_.plain + strings_.show_cursor + CursorColourBack() +
                                  TitleBack() + strings_.leave_alternate + strings_.plain + strings_.show_cursor);
                    screen_.Forget();
                },
                [this] {
                    output_.Write(strings_.enter_alternate + TitleOn() + (cursor_grey_ ? CursorColour().grey : ""));
                    ArmCrashRestore();
                    screen_.Resize(out_fd_);
                },
                [this] { cursor_grey_ = false; }},
               on_step);
    } catch (const std::exception&) {
        Leave(Clock::duration::zero());
        // An ending signal that came while the start was given back ends
        // the program now, as it would have anywhere else.
        if (const int sig = signals::PendingEnd()) signals::EndBySignal(sig);
        throw;
    }
    taken_ = true;
    GreyCursorOnceItCanBeGivenBack();
}

void FullScreen::Leave(Clock::duration drain) {
    taken_ = false;
    if (steps_.Empty()) return;
    // An ending signal, the one that asked to leave or one meanwhile, cuts
    // neither the drain short nor the give-back.
    const Waiter::GivingBack giving_back(waiter_);
    input_.DrainAnswers(waiter_, Clock::now() + drain);
    steps_.Leave();
}

// Whatever a library prints on standard error must not land on the full
// screen; when standard error is this terminal, it goes nowhere until the
// screen is given back.
void FullScreen::MuteStderr(const StepHook& on_step) {
    struct stat err_stat {}, out_stat {};
    if (!isatty(STDERR_FILENO) || fstat(STDERR_FILENO, &err_stat) != 0 || fstat(out_fd_, &out_stat) != 0 ||
        err_stat.st_rdev != out_stat.st_rdev)
        return;
    auto mute = [] {
        const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd >= 0) {
            dup2(null_fd, STDERR_FILENO);
            close(null_fd);
        }
    };
    saved_stderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    if (saved_stderr_ < 0) return;
    mute();
    Record({"stderr", [this] { dup2(saved_stderr_, STDERR_FILENO); }, mute,
            [this] {
                close(saved_stderr_);
                saved_stderr_ = -1;
            }},
           on_step);
}

// Asks the terminal whether it takes UTF-8, on the alternate screen where
// no column the shell left can fool the answer.  No answer in time, as from
// a terminal that cannot report the cursor, leaves it to the locale; keys
// typed meanwhile stay typed.
std::optional<bool> FullScreen::ProbeUtf8() {
    if (signals::PendingEnd()) return std::nullopt;
    probe_screen_ = true;
    ArmCrashRestore();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ProbeTimeoutMs);
    // The next cursor report within `where` (and of `kind`, if given)
    // within the deadline.  An ending signal ends the program meanwhile; a
    // stop waits until the screen is taken.
    auto answer = [this, deadline](CursorArea where, std::optional<Reply::Kind> kind) -> std::optional<Reply> {
        for (;;) {
            if (std::optional<Reply> report = input_.TakeCursorReport(where, kind)) return report;
            if (input_.Closed() || Clock::now() >= deadline) return std::nullopt;
            if (waiter_.Wait(WaitExits::Input(input_.Fd()).AndUntil(deadline).EndingSignalsOnly()).input)
                input_.Take();
        }
    };
    // The colours are asked first: a terminal that answers them and the
    // cursor's position answers in that order.
    if (!output_.Write(strings_.enter_alternate + strings_.cursor_colour_query + Utf8FirstQuestion()))
        return std::nullopt;
    if (!strings_.cursor_colour_query.empty()) {
        input_.AskedForColour();
        input_.AskedForTextColour();
    }
    input_.AskedForExtendedCursor();
    input_.AskedForCursor(Utf8FirstAnswerArea());
    // Either answer: a terminal that answers both sends the extended one first.
    const std::optional<Reply> before = answer(Utf8FirstAnswerArea(), std::nullopt);
    if (!before) return std::nullopt;
    cursor_reports_ = before->kind;
    const bool extended = before->kind == Reply::ExtendedCursorPosition;
    // With é, the questions of the codes: their answers come after its
    // own, the device attributes' last.
    const bool ask_background = !strings_.cursor_colour_query.empty();
    // They set a scroll region and end it; a write cut short may not.
    whole_region_ = "\x1b[r";
    ArmCrashRestore();
    if (!output_.Write(Utf8SecondQuestion(extended) + CodeQuestions(extended, ask_background))) return std::nullopt;
    const CursorArea second = Utf8SecondAnswerArea(*before);
    input_.AskedForCursor(before->kind, second);
    for (const CursorArea& area : CodeAnswerAreas()) input_.AskedForCursor(before->kind, area);
    if (ask_background) input_.AskedForBackground();
    input_.AskedForAttributes();
    const std::optional<Reply> after = answer(second, before->kind);
    if (after) {
        while (!input_.Conformance() && input_.CursorReports() < CodeReports && !input_.Closed() &&
               Clock::now() < deadline)
            if (waiter_.Wait(WaitExits::Input(input_.Fd()).AndUntil(deadline).EndingSignalsOnly()).input)
                input_.Take();
        seen_ = TakeCodeAnswers(input_, before->kind);
    }
    output_.Write(Utf8QuestionBlanked());
    return after ? Utf8Answer(*before, *after) : std::nullopt;
}

// The cursor is drawn light grey, as on the PC, so that it shows on the
// black screen whatever the terminal's own colours; but only once there is
// a way to give it back: the colour the terminal said (an answer may come
// late, on a slow link), the entry's Cr, or urxvt's COLORFGBG.  A terminal
// with none of them (GNU screen) has its cursor left as it is.
void FullScreen::GreyCursorOnceItCanBeGivenBack() {
    if (!taken_) return;
    const CursorColourPlan plan = CursorColour();
    if (plan.grey.empty()) return;
    if (!cursor_grey_) {
        cursor_grey_ = true;
        output_.Write(plan.grey);
    } else if (plan.back == armed_back_) {
        return;
    }
    // A crash gives back the colour as the terminal has said it by now.
    ArmCrashRestore();
}

CursorColourPlan FullScreen::CursorColour() const {
    return PlanCursorColour(strings_.cursor_colour, input_.CursorColour(), input_.TextColour());
}

std::string FullScreen::CursorColourBack() const { return cursor_grey_ ? CursorColour().back : ""; }

std::string FullScreen::TitleOn() const {
    if (strings_.title_start.empty()) return "";
    return strings_.title_push + strings_.title_start + "Sort Demo" + strings_.title_end;
}

// Cleared first, so that a terminal without the title stack is left with
// no title of the demo's, and one with it has the title before popped.
std::string FullScreen::TitleBack() const {
    if (strings_.title_start.empty()) return "";
    return strings_.title_clear + strings_.title_pop;
}

void FullScreen::ArmCrashRestore() {
    // What a crash writes: plain colours, out of the alternate screen, the
    // cursor shown, the window's own size; and the modes as found.
    const std::string size = found_size_ ? WindowSizeRequest(*found_size_) : "";
    armed_back_ = CursorColourBack();
    // The title is the screen's: given back before it, once it is set.
    const std::string title = probe_screen_ ? "" : TitleBack();
    signals::ArmCrashRestore(output_.Fd(),
                             whole_region_ + strings_.plain + title + strings_.leave_alternate + strings_.plain +
                                 strings_.show_cursor + armed_back_ + size,
                             &saved_modes_);
}

}  // namespace sortdemo::terminal
