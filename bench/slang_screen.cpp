// S-Lang's screen management: every cell written at its place in its
// colour object, then SLsmg_refresh().
#include <slang.h>

#include "bench/library_screens.h"
#include "console/cp437.h"

namespace sortdemo::bench {

namespace {

class Slang final : public LibraryScreen {
public:
    explicit Slang(int fd) {
        SLang_TT_Write_FD = fd;
        SLtt_get_terminfo();
        SLutf8_enable(1);
        SLtt_Screen_Rows = ScreenRows;
        SLtt_Screen_Cols = ScreenColumns;
        SLtt_Use_Ansi_Colors = 1;
        // Object c + 1: PC colour c on black.
        for (int c = 0; c < 16; ++c)
            SLtt_set_color_fgbg(c + 1, static_cast<SLtt_Char_Type>(PcToAnsiColour(c)), SLSMG_COLOR_BLACK);
        SLsmg_init_smg();
    }
    ~Slang() override { SLsmg_reset_smg(); }
    void Show(const CellScreen& grid) override {
        for (int row = 1; row <= ScreenRows; ++row) {
            SLsmg_gotorc(row - 1, 0);
            for (int col = 1; col <= ScreenColumns; ++col) {
                const Cell& cell = grid.At(col, row);
                SLsmg_set_color(cell.colour + 1);
                SLsmg_write_char(static_cast<SLwchar_Type>(Cp437ToUnicode(cell.code)));
            }
        }
        SLsmg_refresh();
    }
};

}  // namespace

std::unique_ptr<LibraryScreen> SlangScreen(int fd) { return std::make_unique<Slang>(fd); }

}  // namespace sortdemo::bench
