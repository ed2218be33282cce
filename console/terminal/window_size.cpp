/*
 * Reads the window's size from the kernel, checks it against the screen's, and builds the resize
 * request and the too-small message as plain strings, leaving it to the caller to send or show
 * them.
 */
#include "console/terminal/window_size.h"

#include <sys/ioctl.h>

#include <cstdlib>

#include "console/cell_screen.h"

namespace sortdemo::terminal {

std::optional<WindowSize> ReadWindowSize(int fd) {
    struct winsize size {};
    // A zero row or column count is treated as no size at all, so a returned size has both above
    // 0.
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return WindowSize{size.ws_col, size.ws_row};
}

bool LargeEnough(WindowSize size) { return size.cols >= ScreenColumns && size.rows >= ScreenRows; }

std::string WindowSizeRequest(WindowSize size) {
    // Rows go before columns, the reverse of WindowSize: 80 columns by 50 rows ends in 8;50;80t.
    return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.cols) + "t";
}

Multiplexer MultiplexerAround() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (set("TMUX")) return Multiplexer::Tmux;
    if (set("STY")) return Multiplexer::Screen;
    return Multiplexer::None;
}

std::vector<std::string> TooSmallMessage(WindowSize size, Multiplexer inside) {
    std::vector<std::string> rows = {
        "This window is " + std::to_string(size.cols) + " columns by " + std::to_string(size.rows) + " rows.",
        "",
        "The sort demo needs at least " + std::to_string(ScreenColumns) + " columns by " +
            std::to_string(ScreenRows) + " rows.",
        "",
        "Make the window larger, or press Ctrl-C to leave.",
    };
    // Advice is added only when a single row is missing and the width suffices: 80 by 49 gets it,
    // 80 by 48 and 79 by 49 do not.
    if (size.cols < ScreenColumns || size.rows != ScreenRows - 1) return rows;
    // One row more than the screen, 51 for 50, leaves room for the status line.
    const std::string taller = "make the window " + std::to_string(ScreenRows + 1) + " rows.";
    if (inside == Multiplexer::Tmux) {
        rows.push_back("");
        rows.push_back("tmux's status line takes a row: turn it off with `tmux set status off`,");
        rows.push_back("or " + taller);
    } else if (inside == Multiplexer::Screen) {
        rows.push_back("");
        rows.push_back("GNU screen's hard status line or caption takes a row: turn it off with");
        rows.push_back("Ctrl-A :hardstatus ignore (or Ctrl-A :caption splitonly for the caption),");
        rows.push_back("or " + taller);
    }
    return rows;
}

}  // namespace sortdemo::terminal
