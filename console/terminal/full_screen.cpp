#include "console/terminal/full_screen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <stdexcept>

#include "console/cell_screen.h"
#include "console/cp437.h"
#include "console/terminal/locale_choice.h"
#include "console/terminal/signals.h"
#include "console/terminal/utf8_probe.h"

namespace sortdemo::terminal {

namespace signals = terminal_signals;

namespace {

// How long a terminal asked for a larger window has to make it so.
constexpr std::chrono::milliseconds WindowRequestTime{500};

}  // namespace

void FullScreen::Record(Takeover::Step step, const StepHook& on_step) {
    const std::string name = step.name;
    steps_.Record(std::move(step));
    if (on_step) on_step(name);
}

void FullScreen::Take(const StepHook& on_step) {
    if (taken_) return;
    try {
        if (tcgetattr(in_fd_, &saved_modes_) != 0) throw std::runtime_error("cannot read the terminal's modes");
        Record({"modes", [this] { tcsetattr(in_fd_, TCSANOW, &saved_modes_); }, nullptr, nullptr}, on_step);

        // Our handlers go in before curses starts, so curses leaves these
        // signals to us.
        if (!signals::Install()) throw std::runtime_error("cannot make a pipe for the signal handlers");
        Record({"signals", [] { signals::Restore(); }, [] { signals::Install(); }, [] { signals::CloseWakePipe(); }},
               on_step);

        MuteStderr(on_step);
        if (auto loaded = TerminalStrings::Load(out_fd_)) strings_ = *loaded;

        // Recorded before the question is asked: an ending signal that comes
        // while the answer is awaited gives back the alternate screen too.
        steps_.Record({"probe",
                       [this] {
                           if (probe_screen_) output_.Write(strings_.plain + strings_.leave_alternate);
                           probe_screen_ = false;
                       },
                       nullptr, nullptr});
        const std::optional<bool> terminal_utf8 = ProbeUtf8();
        if (on_step) on_step("probe");
        // One that came after the last wait ends the program before the
        // screen is drawn.
        waiter_.ActOnSignals(false);

        // The character type is not given back with the rest, but by
        // GiveLocaleBack.
        if (!saved_ctype_) {
            const char* ctype = std::setlocale(LC_CTYPE, nullptr);
            saved_ctype_ = ctype ? ctype : "C";
        }
        utf8_ = ChooseCtype(terminal_utf8);
        Record({"locale", nullptr, nullptr, nullptr}, on_step);

        // The PC switched to its 80x50 mode; a terminal window that is
        // smaller is asked to become that size, and given its own back on
        // the way out.
        AskForFullWindow();
        Record({"size", [this] { GiveWindowBack(); }, [this] { AskForFullWindow(); }, nullptr}, on_step);

        screen_.Start(in_fd_, out_fd_, output_, utf8_, saved_modes_);
        // Curses has the alternate screen now, and leaves it itself.  The
        // cursor is drawn light grey, as on the PC, so that it shows on the
        // black screen whatever the terminal's own colours.
        probe_screen_ = false;
        output_.Write(strings_.cursor_colour);
        ArmCrashRestore();
        Record({"curses",
                [this] {
                    signals::DisarmCrashRestore();
                    output_.Write(CursorColourBack());
                    screen_.Stop();
                    // Some terminals restore the cursor's visibility along
                    // with its position when they leave the alternate
                    // screen, which can bring back a cursor hidden during a
                    // sort; and some restore the colours saved by the last
                    // cursor save on the alternate screen (curses saves it
                    // around a scroll region), which would paint the normal
                    // screen black.  Plain colours and the cursor shown once
                    // more settle both.
                    output_.Write(strings_.plain + strings_.show_cursor);
                },
                [this] {
                    screen_.Resume();
                    output_.Write(strings_.cursor_colour);
                    ArmCrashRestore();
                    screen_.Resize(out_fd_);
                },
                [this] { screen_.Release(); }},
               on_step);
    } catch (const std::exception&) {
        Leave(Clock::duration::zero());
        GiveLocaleBack();
        // An ending signal that came while the start was given back ends
        // the program now, as it would have anywhere else.
        if (const int sig = signals::PendingEnd()) signals::EndBySignal(sig);
        throw;
    }
    taken_ = true;
}

void FullScreen::Leave(Clock::duration drain) {
    taken_ = false;
    if (steps_.Empty()) return;
    input_.DrainAnswers(waiter_, Clock::now() + drain);
    const Waiter::GivingBack giving_back(waiter_);
    steps_.Leave();
}

void FullScreen::GiveLocaleBack() {
    if (!saved_ctype_) return;
    std::setlocale(LC_CTYPE, saved_ctype_->c_str());
    saved_ctype_.reset();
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
// no column the shell left can fool the answer.  The terminal's input stays
// quiet (no echo, no lines) from here on, so that an answer that comes late
// is never shown.  No answer in time, as from a terminal that cannot report
// the cursor, leaves it to the locale; keys typed meanwhile stay typed.
std::optional<bool> FullScreen::ProbeUtf8() {
    struct termios quiet = saved_modes_;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (signals::PendingEnd() || tcsetattr(in_fd_, TCSANOW, &quiet) != 0) return std::nullopt;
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
    // The cursor's colour is asked first: a terminal that answers both
    // answers it before the cursor's position.
    if (!output_.Write(strings_.enter_alternate + strings_.cursor_colour_query + Utf8FirstQuestion()))
        return std::nullopt;
    if (!strings_.cursor_colour_query.empty()) input_.AskedForColour();
    input_.AskedForExtendedCursor();
    input_.AskedForCursor(Utf8FirstAnswerArea());
    // Either answer: a terminal that answers both sends the extended one first.
    const std::optional<Reply> before = answer(Utf8FirstAnswerArea(), std::nullopt);
    if (!before) return std::nullopt;
    const bool extended = before->kind == Reply::ExtendedCursorPosition;
    if (!output_.Write(Utf8SecondQuestion(extended))) return std::nullopt;
    const CursorArea second = Utf8SecondAnswerArea(*before);
    if (extended)
        input_.AskedForExtendedCursor();
    else
        input_.AskedForCursor(second);
    const std::optional<Reply> after = answer(second, before->kind);
    output_.Write(Utf8QuestionBlanked());
    return after ? Utf8Answer(*before, *after) : std::nullopt;
}

// A terminal that cannot go back to its own cursor colour by itself (OSC
// 112) is given it back as it said it was, if it has said so by now.
std::string FullScreen::CursorColourBack() const {
    const std::optional<std::string>& colour = input_.CursorColour();
    if (!colour || strings_.cursor_colour_back.empty()) return strings_.cursor_colour_back;
    return "\x1b]12;" + *colour + "\x07" + strings_.cursor_colour_back;
}

void FullScreen::ArmCrashRestore() {
    // What a crash writes: plain colours, out of the alternate screen, the
    // cursor shown, the window's own size; and the modes as found.
    const std::string size = found_size_ ? WindowSizeRequest(*found_size_) : "";
    signals::ArmCrashRestore(output_.Fd(),
                             strings_.plain + strings_.leave_alternate + strings_.plain + strings_.show_cursor +
                                 CursorColourBack() + size,
                             &saved_modes_);
}

// Asks a window smaller than the screen for 80 columns by 50 rows, and waits
// a moment for it to change: a terminal that honours the request resizes
// the window and the kernel says so with SIGWINCH.  One that does not shows
// the message of a window too small once the moment has passed.
void FullScreen::AskForFullWindow() {
    found_size_.reset();
    const std::optional<WindowSize> size = ReadWindowSize(out_fd_);
    if (!size || LargeEnough(*size)) return;
    if (!output_.Write(WindowSizeRequest({ScreenColumns, ScreenRows}))) return;
    found_size_ = size;
    ArmCrashRestore();
    const Clock::time_point deadline = Clock::now() + WindowRequestTime;
    // SIGWINCH wakes the wait; an ending signal ends the program, and a stop
    // waits its turn.
    for (;;) {
        const std::optional<WindowSize> now = ReadWindowSize(out_fd_);
        if (now && LargeEnough(*now)) return;
        if (Clock::now() >= deadline) return;
        waiter_.Wait(WaitExits::Until(deadline).EndingSignalsOnly());
    }
}

void FullScreen::GiveWindowBack() {
    if (!found_size_) return;
    output_.Write(WindowSizeRequest(*found_size_));
    found_size_.reset();
}

void FullScreen::WriteLine(std::string_view cp437) const {
    std::string text;
    if (utf8_) {
        text = Cp437ToUtf8(cp437);
    } else {
        // The box in the terminal's own line-drawing set, as curses draws
        // the menu's; ASCII where the terminal has none.
        bool drawing = false;
        for (char c : cp437) {
            const char name = LineDrawingChar(static_cast<unsigned char>(c));
            const std::size_t at = name ? FindLineDrawing(name) : std::string::npos;
            if ((at != std::string::npos) != drawing) {
                text += drawing ? strings_.leave_acs : strings_.enter_acs;
                drawing = !drawing;
            }
            text += at != std::string::npos ? strings_.line_drawing_map[at + 1] : AsciiStandIn(static_cast<unsigned char>(c));
        }
        if (drawing) text += strings_.leave_acs;
    }
    output_.Write(text);
}

// Where the terminal's line-drawing set has the character of this name, as
// an index into its map of name and character pairs.
std::size_t FullScreen::FindLineDrawing(char name) const {
    if (strings_.enter_acs.empty()) return std::string::npos;
    const std::string& map = strings_.line_drawing_map;
    for (std::size_t i = 0; i + 1 < map.size(); i += 2)
        if (map[i] == name) return i;
    return std::string::npos;
}

void FullScreen::ClearNormalScreen() const { output_.Write(strings_.clear); }

}  // namespace sortdemo::terminal
