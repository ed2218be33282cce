// ncursesw: a wide-character cell for every cell of the frame, then
// refresh().
#include <curses.h>

#include <cstdio>
#include <unistd.h>

#include "bench/library_screens.h"
#include "console/cp437.h"

namespace sortdemo::bench {

namespace {

// Draws frames through curses' global current screen: the constructor sets up the screen and its
// colour pairs, which each Show relies on.
class Ncurses final : public LibraryScreen {
public:
    // Each stream owns a duplicate descriptor, so closing both in the destructor leaves the
    // caller's fd open.
    explicit Ncurses(int fd) : out_(fdopen(dup(fd), "w")), in_(fdopen(dup(fd), "r")) {
        screen_ = newterm(nullptr, out_, in_);
        set_term(screen_);
        start_color();
        // Pair c + 1: PC colour c on black.
        for (int c = 0; c < 16; ++c) init_pair(static_cast<short>(c + 1), static_cast<short>(PcToAnsiColour(c)), COLOR_BLACK);
        curs_set(0);
    }
    // The streams close last because endwin() still writes the terminal's restoring codes to out_.
    ~Ncurses() override {
        endwin();
        delscreen(screen_);
        std::fclose(out_);
        std::fclose(in_);
    }
    void Show(const CellScreen& grid) override {
        for (int row = 1; row <= ScreenRows; ++row) {
            for (int col = 1; col <= ScreenColumns; ++col) {
                const Cell& cell = grid.At(col, row);
                const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.code)), 0};
                cchar_t wide;
                // Pair 0 is curses' default, hence the shift: colour 7 takes pair 8.
                setcchar(&wide, text, A_NORMAL, static_cast<short>(cell.colour + 1), nullptr);
                mvadd_wch(row - 1, col - 1, &wide);
            }
        }
        // Only cells that differ from what curses believes is displayed are sent.
        refresh();
    }

private:
    FILE* out_;
    FILE* in_;
    SCREEN* screen_ = nullptr;
};

}  // namespace

std::unique_ptr<LibraryScreen> NcursesScreen(int fd) { return std::make_unique<Ncurses>(fd); }

}  // namespace sortdemo::bench
