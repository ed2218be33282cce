// Taking the terminal's full screen and giving it back: the signal handlers,
// the terminal's modes, standard error, the question of UTF-8, the
// character type, the window's size and the screen, each a step recorded as
// it is made.
// Leaving, a failed start and an ending signal give them back the same way;
// a suspend gives them back and makes them again, all but the character
// type, which stays the main thread's until the screen is given back for
// good.
#pragma once

#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal/locale_choice.h"
#include "console/terminal/takeover.h"
#include "console/terminal/terminal_input.h"
#include "console/terminal/terminal_output.h"
#include "console/terminal/terminal_screen.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/utf8_probe.h"
#include "console/terminal/waiter.h"
#include "console/terminal/window_size.h"

namespace sortdemo::terminal {

class FullScreen {
public:
    using Clock = std::chrono::steady_clock;
    // Called with the name of each step once it is made; what it throws
    // makes the start fail there.
    using StepHook = std::function<void(std::string_view step)>;

    // Waits through `waiter`, which acts on ending signals meanwhile.
    FullScreen(int in_fd, int out_fd, TerminalInput& input, TerminalOutput& output, Waiter& waiter)
        : in_fd_(in_fd), out_fd_(out_fd), input_(input), output_(output), waiter_(waiter) {}
    ~FullScreen() { Leave(Clock::duration::zero()); }
    FullScreen(const FullScreen&) = delete;
    FullScreen& operator=(const FullScreen&) = delete;

    // Takes the screen.  Throws std::runtime_error, with every change made
    // so far undone, if the terminal cannot be set up; ends the program,
    // with everything given back, if an ending signal comes meanwhile.
    void Take(const StepHook& on_step);
    bool Taken() const { return taken_; }
    // Gives everything back for good.  An answer the terminal still owes is
    // waited for as long as `drain`, while its input is still the program's.
    void Leave(Clock::duration drain);
    // Around a suspend; the answers owed are waited for first, as Leave
    // waits for them.
    void GiveBack() {
        const Waiter::GivingBack giving_back(waiter_);
        input_.DrainAnswers(waiter_, Clock::now() + TerminalInput::DrainTime);
        steps_.GiveBack();
    }
    void TakeBack() { steps_.TakeBack(); }
    // After a stop that could not be caught, or whatever the shell did
    // meanwhile: the program's modes set again, and the screen painted
    // afresh at the next draw.
    void Resume();

    TerminalScreen& Screen() { return screen_; }
    // How the terminal answered the start's question of the cursor, if it
    // did.
    const std::optional<Reply::Kind>& CursorReports() const { return cursor_reports_; }
    // Turns the cursor light grey, once there is a way to give its colour
    // back.
    void GreyCursorOnceItCanBeGivenBack();
    // Text on the terminal's own screen, outside the full screen: code page
    // 437 as UTF-8, or as ASCII stand-ins on a terminal without it; cut at
    // the width the window has, or has been asked to take back.  NewLine
    // and ClearNormalScreen start a new line of it.
    void WriteLine(std::string_view cp437);
    void NewLine();
    void ClearNormalScreen();

private:
    void Record(Takeover::Step step, const StepHook& on_step);
    void MuteStderr(const StepHook& on_step);
    std::optional<bool> ProbeUtf8();
    void AskForFullWindow();
    void GiveWindowBack();
    bool WaitForWindow(const std::function<bool(WindowSize)>& wanted);
    void ArmCrashRestore();
    void SetProgramModes() const;
    CursorColourPlan CursorColour() const;
    std::string CursorColourBack() const;
    std::string TitleOn() const;
    std::string TitleBack() const;

    int in_fd_;
    int out_fd_;
    TerminalInput& input_;
    TerminalOutput& output_;
    Waiter& waiter_;
    bool taken_ = false;
    Takeover steps_;
    struct termios saved_modes_ {};
    struct termios program_modes_ {};
    std::optional<Reply::Kind> cursor_reports_;
    TerminalSeen seen_;  // what the probe saw the terminal do
    bool cursor_grey_ = false;  // the cursor is light grey while the screen is the program's
    std::string armed_back_;    // how a crash gives the cursor's colour back
    int saved_stderr_ = -1;
    ThreadCtype ctype_;  // the caller's, the main thread's
    TerminalStrings strings_;
    // The probe's alternate screen, until the screen step takes it over.
    bool probe_screen_ = false;
    // Makes the whole screen the scroll region, once the probe has set one
    // (and the writer may): given back before the screen.
    std::string whole_region_;
    // The window's size when it was found too small and asked to grow;
    // whether it grew; and its width once asked back.
    std::optional<WindowSize> found_size_;
    bool size_obeyed_ = false;
    // The fewest rows the window must show (TerminalScreen::LeastRows).
    int least_rows_ = ScreenRows;
    std::optional<int> given_back_cols_;
    int line_column_ = 0;  // of the text on the terminal's own screen
    TerminalScreen screen_;
};

}  // namespace sortdemo::terminal
