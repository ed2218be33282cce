// The full screen on the terminal: the cell grid drawn by the frame writer
// with the codes of the terminal's terminfo entry, every frame as one
// buffer in one write through the console's terminal output, which never
// waits without end; and the message of a window too small.  It draws and
// nothing else: signals, keys, modes and waits are the console's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cell_screen.h"
#include "console/frame_writer.h"
#include "console/terminal/terminal_output.h"
#include "console/terminal/utf8_probe.h"
#include "console/terminal/window_size.h"

namespace sortdemo::terminal {

class TerminalScreen {
public:
    // Takes the codes for $TERM on `out_fd`, with the glyphs as UTF-8 or
    // in the terminal's line-drawing set and ASCII, those that not every
    // terminal has only as `seen`, and the window's size.  Throws
    // std::runtime_error if the terminal is not known.  Writes nothing: the
    // first Draw clears the screen.
    void Start(int out_fd, TerminalOutput& output, bool utf8, const TerminalSeen& seen);
    // Forgets what the terminal shows (a suspend, a shell that wrote on
    // it): the next Draw clears it and paints every cell afresh.
    void Forget();

    // Takes the window's size from the kernel, and forgets what the
    // terminal shows.  Whatever the size, the screen stays 80x50.
    void Resize(int out_fd);
    // The fewest rows the window must show: all 50, or as few as
    // Console::LeastRows where the glyphs are UTF-8 and the chart can be
    // drawn at half height.
    int LeastRows() const { return least_rows_; }
    // Whether the window shows the grid's 80 columns and LeastRows rows.
    bool LargeEnough() const { return terminal::LargeEnough(window_, least_rows_); }
    int Columns() const { return window_.cols; }
    int Rows() const { return window_.rows; }

    // Sends the terminal what changed since the last Draw, the cursor at
    // the grid's cursor or hidden, in one write; and after it `question`,
    // which draws nothing, with the cursor at `at` (column, row), which
    // must be on the screen.  Returns how many bytes went, and whether the
    // question was among them.
    struct Sent {
        std::size_t bytes = 0;
        bool asked = false;
    };
    Sent Draw(const CellScreen& grid, bool cursor_visible, std::string_view question = {},
              std::pair<int, int> at = {1, 1});
    // Shows these rows of plain text instead of the grid, cut at the
    // window's edges.
    void ShowMessage(const std::vector<std::string>& rows);

    // Code page 437 text in the terminal's glyphs, for its own screen:
    // ASCII stand-ins until Start.
    std::string Text(std::string_view cp437) const;

private:
    TerminalOutput* output_ = nullptr;
    std::optional<FrameWriter> writer_;
    WindowSize window_{ScreenColumns, ScreenRows};
    int least_rows_ = ScreenRows;
    CellScreen message_;
    std::string frame_;  // one frame's bytes; kept, so that drawing allocates nothing
};

}  // namespace sortdemo::terminal
