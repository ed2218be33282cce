// The terminal window's size: reading it, asking the terminal to change it,
// and what the program says while it is too small.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/cell_screen.h"

namespace sortdemo::terminal {

struct WindowSize {
    int cols = 0;
    int rows = 0;
    bool operator==(const WindowSize&) const = default;
};

// The size the kernel has for the terminal on `fd`, if it has one.
std::optional<WindowSize> ReadWindowSize(int fd);

// Whether the window shows the screen's 80 columns and at least `rows` of
// its rows: all 50, or as few as Console::LeastRows where the terminal can
// draw the chart at half height (it takes UTF-8).
bool LargeEnough(WindowSize size, int rows = ScreenRows);

// The window operation that asks the terminal for a text area of this many
// rows and columns; xterm, VTE and others honour it, the rest ignore it.
std::string WindowSizeRequest(WindowSize size);

// A terminal multiplexer, and what it takes of a window: `rows` rows of its
// status line (tmux) or of its caption or hard status line (GNU screen).
enum class Multiplexer { None, Tmux, Screen };
struct RowTaker {
    Multiplexer who = Multiplexer::None;
    int rows = 0;
    bool operator==(const RowTaker&) const = default;
};

// The rows of the message shown instead of the screen while the window is
// too small for `rows` rows: the size it needs, and that a smaller font also
// makes room.  Where a multiplexer's line takes the rows missing, the
// message says so and how to make room.
std::vector<std::string> TooSmallMessage(WindowSize size, int rows = ScreenRows, RowTaker taker = {});

}  // namespace sortdemo::terminal
