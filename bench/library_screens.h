// The screen libraries a program like this one could draw with, each told
// the whole 80x50 frame (every cell, its glyph in UTF-8 and its colour on
// black) and asked to bring the terminal up to date, writing to `fd`, a
// terminal of type $TERM.  One of each at a time: each keeps its state in
// globals of its own.
#pragma once

#include <memory>

#include "console/cell_screen.h"

namespace sortdemo::bench {

class LibraryScreen {
public:
    virtual ~LibraryScreen() = default;
    virtual void Show(const CellScreen& grid) = 0;
};

std::unique_ptr<LibraryScreen> NcursesScreen(int fd);  // ncursesw
std::unique_ptr<LibraryScreen> SlangScreen(int fd);    // S-Lang's SLsmg
std::unique_ptr<LibraryScreen> TermboxScreen(int fd);  // termbox 1.1

}  // namespace sortdemo::bench
