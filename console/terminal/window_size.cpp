/*
 * Reads a terminal's size from the kernel, judges it against what the screen needs, and builds the
 * request and the message for a window that falls short. Only the read touches the terminal; the
 * other functions work from their arguments and return strings for the caller to send or show.
 */
#include "console/terminal/window_size.h"

#include <sys/ioctl.h>

#include "console/cell_screen.h"

namespace sortdemo::terminal {

std::optional<WindowSize> ReadWindowSize(int fd) {
    struct winsize size {};
    // The call can succeed and still report 0 for a size never set; either zero counts as no size.
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return WindowSize{size.ws_col, size.ws_row};
}

bool LargeEnough(WindowSize size, int rows) { return size.cols >= ScreenColumns && size.rows >= rows; }

std::string WindowSizeRequest(WindowSize size) {
    // Rows go before columns, the reverse of WindowSize: {80, 50} ends in 8;50;80t.
    return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.cols) + "t";
}

std::vector<std::string> TooSmallMessage(WindowSize size, int needed, RowTaker taker) {
    // Short rows: the window may be narrow.
    std::vector<std::string> rows = {
        "This window is " + std::to_string(size.cols) + " columns by " + std::to_string(size.rows) + " rows.",
        "",
        "The sort demo needs at least " + std::to_string(ScreenColumns) + " columns by " + std::to_string(needed) +
            " rows.",
        "",
        "Make the window larger, or press Ctrl-C to leave.",
        "A smaller font also makes room: Ctrl and minus",
        "in most terminals.",
    };
    if (taker.who == Multiplexer::None || taker.rows < 1) return rows;
    // The multiplexer's rows come on top: 50 needed and 1 taken makes 51.
    const std::string taller = "make the window " + std::to_string(needed + taker.rows) + " rows.";
    const std::string taken = taker.rows == 1 ? "a row" : std::to_string(taker.rows) + " rows";
    rows.push_back("");
    if (taker.who == Multiplexer::Tmux) {
        rows.push_back("tmux's status line takes " + taken + ": turn it off with `tmux set status off`,");
        rows.push_back("or " + taller);
    } else {
        // A value added to Multiplexer would land here too, and get GNU screen's advice.
        rows.push_back("GNU screen's hard status line or caption may take " + taken + ": turn it off with");
        rows.push_back("Ctrl-A :hardstatus ignore (or Ctrl-A :caption splitonly for the caption),");
        rows.push_back("or " + taller);
    }
    return rows;
}

}  // namespace sortdemo::terminal
