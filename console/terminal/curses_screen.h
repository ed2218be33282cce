// The full screen through ncursesw on the terminal's own descriptors: curses
// started and stopped, the cell grid drawn as the runs of cells that changed,
// the cursor, and the message of a window too small.  It draws and nothing
// else: signals, keys and waits are the console's.  This and the terminfo
// reader are the only files that include curses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/cell_screen.h"

namespace sortdemo::terminal {

class CursesScreen {
public:
    CursesScreen();
    ~CursesScreen();
    CursesScreen(const CursesScreen&) = delete;
    CursesScreen& operator=(const CursesScreen&) = delete;

    // Starts curses, with the glyphs as UTF-8 or in the terminal's own
    // line-drawing set and ASCII.  Throws std::runtime_error if it cannot.
    void Start(int in_fd, int out_fd, bool utf8);
    // Gives the terminal back its modes and its normal screen, plain
    // colours and the cursor shown; Resume takes it again after a suspend.
    void Stop();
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
