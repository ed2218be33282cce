// What takes the rows a window is short of inside a terminal multiplexer:
// tmux's status line, GNU screen's caption or hard status line, or nothing
// the program can name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/window_size.h"

namespace sortdemo::terminal {

class Waiter;

// What tmux says of the pane the program runs in.
struct TmuxPane {
    std::string tty;       // the pane's terminal
    int status_lines = 0;  // rows of the status line; 0 when it is off
    int pane_height = 0;
    int window_height = 0;
};

// The tmux format that TmuxPane is read from, and the reading of its answer.
inline constexpr const char* TmuxPaneFormat = "#{pane_tty} #{status} #{pane_height} #{window_height}";
std::optional<TmuxPane> ReadTmuxPane(std::string_view answer);

// Where the program runs: inside tmux ($TMUX) or GNU screen ($STY), on
// which terminal, and what tmux said of its pane, if it was asked and
// answered.
struct Surroundings {
    bool in_tmux = false;
    bool in_screen = false;
    std::string tty;
    std::optional<TmuxPane> tmux_pane;
};

// What takes the rows of a window of `size` that is full wide but short of
// the `needed` rows.  tmux's status line only where the program's terminal is the tmux
// pane (not GNU screen inside it), the pane is the window's whole height,
// and the status line is as many rows as are missing; GNU screen's lines
// where the window is one row short inside it, and tmux is not what draws
// the program's terminal.
RowTaker WhatTakesTheRows(WindowSize size, const Surroundings& around, int needed = ScreenRows);

// The same for the program's terminal `tty_fd`, tmux asked (a moment at
// most, through `waiter`) only when the answer matters: inside tmux, with
// a window full wide and a few rows short.
RowTaker WhatTakesTheRows(WindowSize size, int needed, int tty_fd, Waiter& waiter);
// The message of a window too small for `needed` rows, with what takes its
// rows.
std::vector<std::string> TooSmallMessageHere(WindowSize size, int needed, int tty_fd, Waiter& waiter);

}  // namespace sortdemo::terminal
