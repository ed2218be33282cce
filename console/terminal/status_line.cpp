#include "console/terminal/status_line.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "console/cell_screen.h"
#include "console/terminal/tmux_query.h"

namespace sortdemo::terminal {

namespace {

// tmux answers within milliseconds; one that does not is not waited for.
constexpr std::chrono::milliseconds TmuxAnswerTime{300};

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<TmuxPane> ReadTmuxPane(std::string_view answer) {
    std::istringstream in{std::string(answer)};
    TmuxPane pane;
    std::string status, rest;
    if (!(in >> pane.tty >> status >> pane.pane_height >> pane.window_height) || (in >> rest)) return std::nullopt;
    // "on", "off", or the number of its rows.
    if (status == "off")
        pane.status_lines = 0;
    else if (status == "on")
        pane.status_lines = 1;
    else if (status.size() == 1 && status[0] >= '2' && status[0] <= '5')
        pane.status_lines = status[0] - '0';
    else
        return std::nullopt;
    return pane;
}

RowTaker WhatTakesTheRows(WindowSize size, const Surroundings& around, int needed) {
    if (size.cols < ScreenColumns || size.rows >= needed) return {};
    const int missing = needed - size.rows;
    // tmux draws the program's terminal: its status line is the cause only
    // where it is as many rows as are missing and no other pane shares the
    // window's height.
    if (around.in_tmux && around.tmux_pane && around.tmux_pane->tty == around.tty) {
        const TmuxPane& pane = *around.tmux_pane;
        if (pane.status_lines == missing && pane.pane_height == pane.window_height)
            return {Multiplexer::Tmux, missing};
        return {};
    }
    // GNU screen says nothing of its caption and hard status line.
    if (around.in_screen && missing == 1) return {Multiplexer::Screen, 1};
    return {};
}

RowTaker WhatTakesTheRows(WindowSize size, int needed, int tty_fd, Waiter& waiter) {
    Surroundings around{Set("TMUX"), Set("STY"), "", std::nullopt};
    if (size.cols < ScreenColumns || size.rows >= needed) return {};
    if (const char* tty = ttyname(tty_fd)) around.tty = tty;
    if (around.in_tmux && size.rows >= needed - 5 && !around.tty.empty())
        if (const std::optional<std::string> answer = AskTmux(TmuxPaneFormat, waiter, TmuxAnswerTime))
            around.tmux_pane = ReadTmuxPane(*answer);
    return WhatTakesTheRows(size, around, needed);
}

std::vector<std::string> TooSmallMessageHere(WindowSize size, int needed, int tty_fd, Waiter& waiter) {
    return TooSmallMessage(size, needed, WhatTakesTheRows(size, needed, tty_fd, waiter));
}

}  // namespace sortdemo::terminal
