// Fuzzes the frame writer on terminals that each lack one capability (or
// nothing), with the codes the terminal console loads for each after its
// probe (fuzz/probed_codes.h).  The input picks the terminal and the
// window's size (smaller than 80x50, larger, or just that), then a script of
// changes to the cell grid (fuzz/grid_script.h), frames drawn, and what else
// happens to a terminal between frames:
//   - runs of one cell (any code page 437 code, any of the 16 colours, on
//     black or on any of them), written as the console writes them; cells
//     of random codes and colours; rows exchanged or copied, blanked or
//     cleared; rows of the chart at half height, half blocks in two colours;
//   - the cursor moved anywhere, shown or hidden;
//   - the window resized;
//   - a frame written only in part (a write cut short), or the screen
//     written over behind the writer (the program suspended and resumed),
//     each then forgotten; the cursor moved away to ask where it is.
// The bytes go through the terminal's capability filter into libvterm, and
// after every frame it checks that
//   - every cell of the window shows the grid: its glyph (a half block on a
//     background the terminal has not as the full block), the colour (and
//     boldness, where bright colours are bold) of a glyph that is not a
//     blank, and its background, black where it has none or the terminal
//     cannot show it; past the grid's 80x50, blanks, black where the writer
//     clears the window;
//   - the cursor is shown where the grid has it, or hidden; a blank under
//     the cursor shown is in the colour of the text before it;
//   - no scroll region is left set;
//   - the same frame drawn again adds not a byte.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/grid_script.h"
#include "fuzz/probed_codes.h"

using namespace sortdemo;
using sortdemo::fuzz::Fail;
using sortdemo::fuzz::GridChange;
using sortdemo::fuzz::Script;

namespace {

// The most frames one input draws: enough for the writer's memory of the
// screen to matter, few enough to keep each run short.
constexpr int MostFrames = 16;
constexpr int MostWindowColumns = 100;
constexpr int MostWindowRows = 60;

// The window's columns or rows: mostly the screen's own, else any number up
// to `most`.
int WindowSide(Script& in, int screen, int most) {
    const int pick = in.Byte();
    return pick < 128 ? screen : 1 + pick % most;
}

// The glyph a terminal shows for a code: its UTF-8 glyph, or outside UTF-8
// the line-drawing character (as the DEC special graphics set draws it)
// where it has one, and its ASCII stand-in where not.
std::string ShownGlyph(unsigned char code, bool utf8) {
    if (utf8) return Cp437GlyphUtf8(code);
    switch (LineDrawingChar(code)) {
        case 'a': return "\u2592";
        case 'x': return "\u2502";
        case 'q': return "\u2500";
        case 'l': return "\u250c";
        case 'k': return "\u2510";
        case 'm': return "\u2514";
        case 'j': return "\u2518";
        default: return std::string(1, AsciiStandIn(code));
    }
}

class Run {
public:
    Run(const fuzz::ProbedTerminal& terminal, int cols, int rows)
        : terminal_(terminal),
          writer_(terminal.codes),
          screen_(cols, rows, [](const char*, std::size_t) {}, terminal.emulation) {
        for (int code = 0; code < 256; ++code)
            glyphs_[static_cast<std::size_t>(code)] = ShownGlyph(static_cast<unsigned char>(code), terminal.utf8);
        writer_.SetWindow(cols, rows);
        grid_.SetForeground(7);
        grid_.Clear();
    }

    void Step(Script& in);
    void Frame();
    int Frames() const { return frames_; }

private:
    void Send(std::string_view bytes);
    void Feed(std::string_view bytes) { screen_.Feed(bytes.data(), bytes.size()); }
    void Check();
    void CheckCell(int col, int row);
    void CheckCursor();
    // Fails, with the bytes of the last frame.
    [[noreturn]] void Wrong(const std::string& what) const {
        std::string bytes;
        for (const unsigned char c : sent_) {
            char hex[8];
            std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
            bytes += hex;
        }
        std::fprintf(stderr, "the last frame's bytes: %s\n", bytes.c_str());
        Fail(terminal_.name + ", window " + std::to_string(screen_.Columns()) + "x" + std::to_string(screen_.Rows()) +
             ", frame " + std::to_string(frames_) + ": " + what);
    }
    // The terminal's colour for a PC colour (its own where it has none),
    // and whether it is drawn bold.
    int AnsiColour(int pc) const {
        if (terminal_.codes.foreground[static_cast<std::size_t>(pc)].empty()) return pty::DefaultColour;
        return PcToAnsiColour(terminal_.codes.bright_as_bold ? pc & 7 : pc);
    }
    bool Bold(int pc) const { return terminal_.codes.bright_as_bold && pc >= 8; }
    std::string Colour(int pc) const {
        return std::to_string(AnsiColour(pc)) + (Bold(pc) ? " bold" : "") + " (PC colour " + std::to_string(pc) + ")";
    }
    // The terminal's background for a PC colour, or Black where a cell is
    // to show black: for 0, or where the terminal has no such background.
    static constexpr int Black = -1;
    int AnsiBack(int pc) const {
        if (pc == 0 || terminal_.codes.background[static_cast<std::size_t>(pc)].empty()) return Black;
        return PcToAnsiColour(terminal_.codes.bright_as_bold ? pc & 7 : pc);
    }
    // The glyph a cell shows: a half block on a background the terminal
    // has not, both its halves lit, as the full block.
    const std::string& Glyph(const Cell& cell) const {
        constexpr unsigned char UpperHalf = 223, LowerHalf = 220, FullBlock = 219;
        if ((cell.code == UpperHalf || cell.code == LowerHalf) && cell.back != 0 && AnsiBack(cell.back) == Black)
            return glyphs_[FullBlock];
        return glyphs_[cell.code];
    }
    // A cell that shows nothing: a blank on black.
    bool Blank(const Cell& cell) const { return cell.back == 0 && glyphs_[cell.code] == " "; }

    const fuzz::ProbedTerminal& terminal_;
    // Whether the writer clears the window (in black) where it forgets it.
    const bool cleared_ = !terminal_.codes.clear.empty() && terminal_.codes.erase_paints_pen;
    std::array<std::string, 256> glyphs_;  // each code's glyph as the terminal shows it
    FrameWriter writer_;
    pty::VtermScreen screen_;
    CellScreen grid_;
    bool cursor_visible_ = false;
    int row_ = 1;  // of the last change
    int frames_ = 0;
    std::string out_;
    std::string sent_;  // the last frame's bytes, as the writer wrote them
};

void Run::Step(Script& in) {
    const int op = in.Byte() % 12;
    switch (op) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: fuzz::ChangeGrid(static_cast<GridChange>(op), in, grid_, row_); break;
        case 11: fuzz::ChangeGrid(GridChange::HalfRow, in, grid_, row_); break;
        case 6: {
            const int col = in.In(1, ScreenColumns);
            grid_.MoveCursor(col, in.In(1, ScreenRows));
            cursor_visible_ = in.Byte() % 2 == 1;
            break;
        }
        case 7: Frame(); break;
        case 8: {
            const int cols = WindowSide(in, ScreenColumns, MostWindowColumns);
            const int rows = WindowSide(in, ScreenRows, MostWindowRows);
            screen_.Resize(cols, rows);
            writer_.SetWindow(cols, rows);
            break;
        }
        case 9: {  // a frame cut short; what the terminal shows is then not known
            out_.clear();
            writer_.Draw(grid_, cursor_visible_, out_);
            ++frames_;
            // Cut between characters: libvterm keeps a character begun
            // through the escape sequences that follow and draws its
            // replacement at the next text, where xterm drops it at once.
            std::size_t cut = out_.size() * static_cast<std::size_t>(in.Byte()) / 256;
            while (cut > 0 && (static_cast<unsigned char>(out_[cut]) & 0xC0) == 0x80) --cut;
            Send(std::string_view(out_).substr(0, cut));
            writer_.Forget();
            break;
        }
        case 10: {
            const int col = in.In(1, ScreenColumns);
            const int row = in.In(1, ScreenRows);
            if (in.Byte() % 2 == 0) {  // the cursor moved away to ask where it is
                Send(writer_.Codes().move[static_cast<std::size_t>((row - 1) * ScreenColumns + col - 1)]);
                writer_.CursorMoved();
                break;
            }
            // The screen written over while the program was stopped: text
            // in other colours, the pen and the cursor left as they were.
            const int fg = in.Byte() % 8;
            const int bg = in.Byte() % 8;
            std::string text;
            for (int n = in.In(1, 8); n > 0; --n) text += static_cast<char>(in.In(' ', '~'));
            Send("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H\x1b[3" + std::to_string(fg) + ";4" +
                 std::to_string(bg) + "m" + text + (in.Byte() % 2 ? "\x1b[?25l" : "\x1b[?25h"));
            writer_.Forget();
            break;
        }
    }
}

// Two faults of libvterm (0.1.4), where xterm does as the writer expects,
// mended as the bytes go in by codes that change nothing on a terminal
// without them.  A REP that leaves the cursor on the window's last column,
// that column not yet written, counts as if it had written it: the next
// glyph would wrap to the next row; the cursor is addressed again where it
// is.  A scroll region set while the cursor waits to wrap at the top left
// (in a window one column wide) keeps it waiting; the cursor is addressed
// again at the top left, where the region put it, unless the terminal
// lacks the region and ignored it.
void Run::Send(std::string_view bytes) {
    std::size_t from = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 2)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string_view::npos || (bytes[end] != 'b' && bytes[end] != 'r')) continue;
        Feed(bytes.substr(from, at - from));
        const int before = screen_.CursorColumn();
        Feed(bytes.substr(at, end + 1 - at));
        from = end + 1;
        if (bytes[end] == 'r') {
            if (terminal_.emulation.lacks != pty::Lack::ScrollRegion) Feed("\x1b[H");
            continue;
        }
        const int count = std::atoi(std::string(bytes.substr(at + 2, end - at - 2)).c_str());
        if (before + count == screen_.Columns() && screen_.CursorColumn() == screen_.Columns())
            Feed("\x1b[" + std::to_string(screen_.CursorRow()) + ";" + std::to_string(screen_.Columns()) + "H");
    }
    Feed(bytes.substr(from));
}

void Run::Frame() {
    out_.clear();
    writer_.Draw(grid_, cursor_visible_, out_);
    ++frames_;
    Send(out_);
    sent_ = out_;
    Check();
    out_.clear();
    writer_.Draw(grid_, cursor_visible_, out_);
    if (!out_.empty()) Wrong("the same frame again sent " + std::to_string(out_.size()) + " bytes");
}

void Run::Check() {
    if (screen_.IsRegionSet()) Wrong("a scroll region is left set");
    for (int row = 1; row <= screen_.Rows(); ++row)
        for (int col = 1; col <= screen_.Columns(); ++col) CheckCell(col, row);
    CheckCursor();
}

void Run::CheckCell(int col, int row) {
    const pty::CellInfo got = screen_.Cell(col, row);
    const auto where = [col, row] { return "column " + std::to_string(col) + " row " + std::to_string(row) + ": "; };
    // A cell in the terminal's own background is black where that is.
    const bool black = got.bg == 0 || (got.bg == pty::DefaultColour && !terminal_.emulation.lightDefaults);
    if (col > ScreenColumns || row > ScreenRows) {
        // Past the grid only a clear can blank the window.
        if (!cleared_) return;
        if (got.text != " ") Wrong(where() + "'" + got.text + "' past the grid");
        if (!black) Wrong(where() + "past the grid on " + std::to_string(got.bg));
        return;
    }
    const Cell& want = grid_.At(col, row);
    const std::string& glyph = Glyph(want);
    if (got.text != glyph)
        Wrong(where() + "'" + got.text + "', not '" + glyph + "' (code " + std::to_string(want.code) + ")");
    const int back = AnsiBack(want.back);
    if (back == Black ? !black : got.bg != back)
        Wrong(where() + "'" + glyph + "' on " + std::to_string(got.bg) + ", not on " +
              (back == Black ? "black" : std::to_string(back)) + " (PC colour " + std::to_string(want.back) + ")");
    if (glyph == " ") return;
    if (got.fg != AnsiColour(want.colour) || got.bold != Bold(want.colour))
        Wrong(where() + "'" + glyph + "' in " + std::to_string(got.fg) + (got.bold ? " bold" : "") + ", not " +
              Colour(want.colour));
}

void Run::CheckCursor() {
    if (screen_.IsCursorVisible() != cursor_visible_)
        Wrong(std::string("the cursor is ") + (cursor_visible_ ? "hidden" : "shown"));
    const int col = grid_.Column();
    const int row = grid_.Row();
    if (!cursor_visible_ || col > screen_.Columns() || row > screen_.Rows()) return;
    if (screen_.CursorColumn() != col || screen_.CursorRow() != row)
        Wrong("the cursor at column " + std::to_string(screen_.CursorColumn()) + " row " +
              std::to_string(screen_.CursorRow()) + ", not column " + std::to_string(col) + " row " +
              std::to_string(row));
    if (!Blank(grid_.At(col, row))) return;
    int text = col - 1;
    while (text >= 1 && Blank(grid_.At(text, row))) --text;
    const int colour = grid_.At(text >= 1 ? text : col, row).colour;
    if (screen_.Cell(col, row).fg != AnsiColour(colour))
        Wrong("the blank under the cursor in " + std::to_string(screen_.Cell(col, row).fg) + ", not " + Colour(colour));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<fuzz::ProbedTerminal> terminals = fuzz::ProbedTerminals();
    Script in(data, size);
    const fuzz::ProbedTerminal& terminal = terminals[static_cast<std::size_t>(in.Byte()) % terminals.size()];
    const int cols = WindowSide(in, ScreenColumns, MostWindowColumns);
    const int rows = WindowSide(in, ScreenRows, MostWindowRows);
    Run run(terminal, cols, rows);
    while (!in.Done() && run.Frames() < MostFrames) run.Step(in);
    run.Frame();
    return 0;
}
