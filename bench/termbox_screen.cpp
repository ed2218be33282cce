// termbox 1.1: every cell changed in its back buffer, then tb_present(),
// in its 256-colour mode for the 16 colours.
#include <termbox.h>

#include "bench/library_screens.h"
#include "console/cp437.h"

namespace sortdemo::bench {

namespace {

class Termbox final : public LibraryScreen {
public:
    explicit Termbox(int fd) {
        tb_init_fd(fd);
        tb_select_output_mode(TB_OUTPUT_256);
    }
    ~Termbox() override { tb_shutdown(); }
    void Show(const CellScreen& grid) override {
        for (int row = 1; row <= ScreenRows; ++row) {
            for (int col = 1; col <= ScreenColumns; ++col) {
                const Cell& cell = grid.At(col, row);
                tb_change_cell(col - 1, row - 1, Cp437ToUnicode(cell.code),
                               static_cast<std::uint16_t>(PcToAnsiColour(cell.colour)), 0);
            }
        }
        tb_present();
    }
};

}  // namespace

std::unique_ptr<LibraryScreen> TermboxScreen(int fd) { return std::make_unique<Termbox>(fd); }

}  // namespace sortdemo::bench
