// The full screen through ncursesw: curses started and stopped, the cell
// grid drawn as the runs of cells that changed, the cursor, and the message
// of a window too small.  It draws and nothing else: signals, keys and waits
// are the console's.  Curses writes into a pipe, and what it wrote goes on
// to the terminal through the console's one writer, which never waits
// without end; the terminal's modes are set here, as curses would set them.
// This and the terminfo reader are the only files that include curses.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "console/cell_screen.h"
#include "console/terminal/terminal_output.h"

namespace sortdemo::terminal {

class CursesScreen {
public:
    CursesScreen();
    ~CursesScreen();
    CursesScreen(const CursesScreen&) = delete;
    CursesScreen& operator=(const CursesScreen&) = delete;

    // Starts curses, with the glyphs as UTF-8 or in the terminal's own
    // line-drawing set and ASCII, and sets the terminal's modes for it from
    // the shell's.  Throws std::runtime_error if it cannot.
    void Start(int in_fd, int out_fd, TerminalOutput& output, bool utf8, const struct termios& shell_modes);
    // Leaves the full screen: the normal screen, plain attributes and the
    // cursor shown.  The shell's modes are the caller's to give back.
    void Stop();
    // Takes the screen and the modes again, after a suspend or whatever the
    // shell did meanwhile; the next Draw paints every cell afresh.
    void Resume();
    // Lets curses go, once stopped for good.
    void Release();

    // Takes the window's size from the kernel; the next Draw paints every
    // cell afresh.
    void Resize(int out_fd);
    // Whether the window shows the whole grid.
    bool LargeEnough() const;
    int Columns() const;
    int Rows() const;

    // Hands curses the cells that changed since the last Draw and shows
    // them, the cursor at the grid's cursor or hidden.
    void Draw(const CellScreen& grid, bool cursor_visible);
    // Shows these rows of plain text instead of the grid; the next Draw
    // paints every cell afresh.
    void ShowMessage(const std::vector<std::string>& rows);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sortdemo::terminal
