// The frame writer steps over cells that already show what they should,
// and may write them again rather than move past them: cells of other
// colours than its pen must keep theirs.  Small changes among cells of
// many colours, on real terminfo entries, each frame read back by libvterm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "console/cell_screen.h"
#include "console/cp437.h"
#include "console/frame_writer.h"
#include "console/terminal/terminfo.h"
#include "tests/support/vterm_screen.h"

namespace sortdemo::terminal {
namespace {

// Where the emulator's cell differs from the grid's, or "".
std::string Mismatch(const pty::VtermScreen& screen, const CellScreen& grid, const ScreenCodes& codes,
                     bool bright_as_bold) {
    for (int row = 1; row <= 3; ++row) {
        for (int col = 1; col <= 12; ++col) {
            const Cell& want = grid.At(col, row);
            const pty::CellInfo got = screen.Cell(col, row);
            const std::string where = "column " + std::to_string(col) + " row " + std::to_string(row) + ": ";
            if (got.text != codes.glyphs[want.code].bytes) return where + "text '" + got.text + "'";
            if (want.code == ' ') continue;
            const int fg = bright_as_bold ? PcToAnsi[want.colour & 7] : PcToAnsiColour(want.colour);
            if (got.fg != fg || (bright_as_bold && got.bold != (want.colour >= 8)))
                return where + "colour " + std::to_string(got.fg) + (got.bold ? " bold" : "") + ", not PC colour " +
                       std::to_string(want.colour);
        }
    }
    return "";
}

TEST(FrameColours, CellsSteppedOverKeepTheirColours) {
    for (const auto& [term, bright_as_bold] : {std::pair{"xterm-256color", false}, std::pair{"xterm", true}}) {
        SCOPED_TRACE(term);
        setenv("TERM", term, 1);
        std::optional<ScreenCodes> codes = LoadScreenCodes(1, true, TerminalSeen::Everything());
        ASSERT_TRUE(codes.has_value());
        const ScreenCodes loaded = *codes;
        FrameWriter writer(std::move(*codes));
        pty::VtermScreen screen(ScreenColumns, ScreenRows, [](const char*, std::size_t) {});
        CellScreen grid;
        grid.Clear();
        std::mt19937 rng(2024);
        const auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        constexpr unsigned char Glyphs[] = {2, 2, 'A', 'A', 205, ' '};
        for (int frame = 0; frame < 500; ++frame) {
            for (int n = below(4) + 1; n > 0; --n) {
                grid.SetForeground(below(15) + 1);
                grid.MoveCursor(below(12) + 1, below(3) + 1);
                grid.WriteCell(Glyphs[below(sizeof Glyphs)]);
            }
            std::string out;
            writer.Draw(grid, false, out);
            screen.Feed(out.data(), out.size());
            ASSERT_EQ(Mismatch(screen, grid, loaded, bright_as_bold), "") << "frame " << frame;
        }
    }
    unsetenv("TERM");
}

}  // namespace
}  // namespace sortdemo::terminal
