// The terminal window's size: reading it, asking the terminal to change it,
// and what the program says while it is too small.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sortdemo::terminal {

struct WindowSize {
    int cols = 0;
    int rows = 0;
    bool operator==(const WindowSize&) const = default;
};

// The size the kernel has for the terminal on `fd`, if it has one.
std::optional<WindowSize> ReadWindowSize(int fd);

// Whether the window shows the whole 80x50 screen.
bool LargeEnough(WindowSize size);

// The window operation that asks the terminal for a text area of this many
// rows and columns; xterm, VTE and others honour it, the rest ignore it.
std::string WindowSizeRequest(WindowSize size);

// The terminal multiplexer the program runs inside, as its environment
// says ($TMUX, GNU screen's $STY); the innermost where both are set is not
// known, and tmux is named.
enum class Multiplexer { None, Tmux, Screen };
Multiplexer MultiplexerAround();

// The rows of the message shown instead of the screen while the window is
// too small.  Inside tmux or GNU screen a window one row short is most
// likely their status line, and the message says how to make room.
std::vector<std::string> TooSmallMessage(WindowSize size, Multiplexer inside = Multiplexer::None);

}  // namespace sortdemo::terminal
