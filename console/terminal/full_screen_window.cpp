// The full screen's window: asked at the start for the size the screen
// needs, given its own size back on the way out, and the text written on
// the terminal's own screen after it cut to that width.
#include <algorithm>

#include "console/cell_screen.h"
#include "console/terminal/full_screen.h"
#include "console/terminal/signals.h"

namespace sortdemo::terminal {

namespace signals = terminal_signals;

namespace {

// How long a terminal asked for a larger window has to make it so.
constexpr std::chrono::milliseconds WindowRequestTime{500};

}  // namespace

// Asks a window too small for the screen for 80 columns and the rows it
// needs, no more (a window grown past the desktop's edge would hide the
// rows the program draws at the bottom), and waits a moment for it to
// change: a terminal that honours the request resizes the window and the
// kernel says so with SIGWINCH.  One that does not shows the message of a
// window too small once the moment has passed.
void FullScreen::AskForFullWindow() {
    found_size_.reset();
    given_back_cols_.reset();
    const std::optional<WindowSize> size = ReadWindowSize(out_fd_);
    const int least = least_rows_;
    if (!size || LargeEnough(*size, least)) return;
    const WindowSize wanted{std::max(size->cols, ScreenColumns), std::max(size->rows, least)};
    if (!output_.Write(WindowSizeRequest(wanted))) return;
    found_size_ = size;
    ArmCrashRestore();
    size_obeyed_ = WaitForWindow([least](WindowSize now) { return LargeEnough(now, least); });
}

// The window's own size asked back.  A terminal that honoured the first
// request resizes the window a moment later, and what is written meanwhile
// (the exit screen, the shell's prompt) would be wrapped or reflowed at the
// old width: the resize is waited for, a moment at most, and the text
// written after is cut to the width asked for.
void FullScreen::GiveWindowBack() {
    if (!found_size_) return;
    const WindowSize own = *found_size_;
    found_size_.reset();
    if (!output_.Write(WindowSizeRequest(own))) return;
    given_back_cols_ = own.cols;
    if (size_obeyed_) WaitForWindow([own](WindowSize now) { return now == own; });
}

// Until the window is as `wanted` says, or for as long as a terminal takes
// to act on a size request.  SIGWINCH wakes the wait; an ending signal ends
// the program, or ends the wait while the terminal is given back, and a
// stop waits its turn.
bool FullScreen::WaitForWindow(const std::function<bool(WindowSize)>& wanted) {
    const Clock::time_point deadline = Clock::now() + WindowRequestTime;
    for (;;) {
        const std::optional<WindowSize> now = ReadWindowSize(out_fd_);
        if (now && wanted(*now)) return true;
        if (Clock::now() >= deadline || signals::PendingEnd()) return false;
        waiter_.Wait(WaitExits::Until(deadline).EndingSignalsOnly());
    }
}

// The box in the line-drawing set the menu's was drawn in; ASCII where the
// terminal has none.  Cut at the window's right edge, or at the width the
// window was asked to take back: a row that wrapped would break the box,
// and a terminal that reflows would break it again on resizing.
void FullScreen::WriteLine(std::string_view cp437) {
    int width = ScreenColumns;
    if (const std::optional<WindowSize> size = ReadWindowSize(out_fd_)) width = size->cols;
    if (given_back_cols_) width = std::min(width, *given_back_cols_);
    const auto room = static_cast<std::size_t>(std::max(0, width - line_column_));
    output_.Write(screen_.Text(cp437.substr(0, room)));
    line_column_ += static_cast<int>(cp437.size());
}

void FullScreen::NewLine() {
    output_.Write("\n");
    line_column_ = 0;
}

void FullScreen::ClearNormalScreen() {
    output_.Write(strings_.clear);
    line_column_ = 0;
}

}  // namespace sortdemo::terminal
