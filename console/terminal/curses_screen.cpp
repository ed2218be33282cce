#include "console/terminal/curses_screen.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "console/cp437.h"
#include "console/terminal/window_size.h"

namespace sortdemo::terminal {

struct CursesScreen::Impl {
    FILE* in_file = nullptr;
    FILE* out_file = nullptr;  // the pipe's write end
    int pipe_read = -1;
    SCREEN* screen = nullptr;
    TerminalOutput* output = nullptr;
    int in_fd = -1;
    struct termios modes {};  // the modes curses runs in
    bool utf8 = false;

    // What curses was last handed.
    Frame handed{};
    bool handed_valid = false;
    int cursor_shown = -1;
    // Where the last refresh left the cursor, 0-based; -1 before the first.
    int presented_row = -1;
    int presented_col = -1;

    // Curses cells for every code in every colour, built once.
    std::array<cchar_t, 256 * 16> glyphs{};
    std::array<chtype, 256 * 16> narrow_glyphs{};
    // One row's run of cells on its way to curses.
    std::array<cchar_t, CellScreen::Columns> run{};

    void CloseFiles();
    // Hands the terminal what curses wrote.
    void Pass();
    void SetModes() const { tcsetattr(in_fd, TCSANOW, &modes); }
    void BuildGlyphs();
    void DrawRun(const CellScreen& grid, const RowSpan& span);
    void Invalidate() {
        handed_valid = false;
        cursor_shown = -1;
    }
};

void CursesScreen::Impl::CloseFiles() {
    if (in_file) std::fclose(in_file);
    if (out_file) std::fclose(out_file);
    if (pipe_read >= 0) close(pipe_read);
    in_file = out_file = nullptr;
    pipe_read = -1;
}

void CursesScreen::Impl::Pass() {
    char bytes[16384];
    bool writing = true;
    for (;;) {
        const ssize_t got = read(pipe_read, bytes, sizeof bytes);
        if (got <= 0) break;
        // A write given up leaves the rest of what curses wrote unsent.
        if (writing) writing = output->Write(std::string_view(bytes, static_cast<std::size_t>(got)));
        // Curses has written all it had: a short read has emptied the pipe.
        if (static_cast<std::size_t>(got) < sizeof bytes) break;
    }
    // The terminal shows part of it: the next Draw paints every cell afresh.
    if (!writing) Invalidate();
}

namespace {

// The modes curses sets for a program that reads keys one by one without
// echo and places the cursor itself: no line editing, no echo, no CR to LF
// on input, no LF to CR LF on output, no flushing on an interrupt.
struct termios CursesModes(const struct termios& shell) {
    struct termios modes = shell;
    modes.c_iflag &= static_cast<tcflag_t>(~ICRNL);
    modes.c_oflag &= static_cast<tcflag_t>(~ONLCR);
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    modes.c_lflag |= NOFLSH;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace

void CursesScreen::Impl::BuildGlyphs() {
    for (int code = 0; code < 256; ++code) {
        for (int colour = 0; colour < 16; ++colour) {
            attr_t attr = A_NORMAL;
            short pair = 0;
            if (has_colors()) {
                pair = static_cast<short>(colour + 1);
                if (COLORS < 16 && colour >= 8) attr |= A_BOLD;
            } else if (colour >= 8) {
                attr |= A_BOLD;
            }
            const auto index = static_cast<std::size_t>(code * 16 + colour);
            const auto byte = static_cast<unsigned char>(code);
            if (utf8) {
                wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(byte)), 0};
                if (code == 0) text[0] = L' ';
                setcchar(&glyphs[index], text, attr, pair, nullptr);
            } else {
                const char line = LineDrawingChar(byte);
                const chtype ch = line ? NCURSES_ACS(line) : static_cast<unsigned char>(AsciiStandIn(byte));
                narrow_glyphs[index] = ch | attr | static_cast<chtype>(COLOR_PAIR(pair));
            }
        }
    }
}

void CursesScreen::Impl::DrawRun(const CellScreen& grid, const RowSpan& span) {
    const auto glyph_index = [](const Cell& cell) {
        return static_cast<std::size_t>(cell.code * 16 + (cell.colour & 15));
    };
    if (utf8) {
        // One call for the run: curses copies the cells as they are, where a
        // call per cell goes through its character handling every time.
        for (int col = span.first; col <= span.last; ++col)
            run[static_cast<std::size_t>(col - span.first)] = glyphs[glyph_index(grid.At(col, span.row))];
        mvadd_wchnstr(span.row - 1, span.first - 1, run.data(), span.last - span.first + 1);
    } else {
        for (int col = span.first; col <= span.last; ++col)
            mvaddch(span.row - 1, col - 1, narrow_glyphs[glyph_index(grid.At(col, span.row))]);
    }
}

CursesScreen::CursesScreen() : impl_(std::make_unique<Impl>()) {}

CursesScreen::~CursesScreen() { Release(); }

void CursesScreen::Start(int in_fd, int out_fd, TerminalOutput& output, bool utf8,
                         const struct termios& shell_modes) {
    Impl& im = *impl_;
    im.utf8 = utf8;
    im.output = &output;
    im.in_fd = in_fd;
    im.modes = CursesModes(shell_modes);
    int ends[2] = {-1, -1};
    if (pipe(ends) == 0) {
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        fcntl(ends[1], F_SETFD, FD_CLOEXEC);
#ifdef F_SETPIPE_SZ
        // Room for the largest screen curses writes at one go.
        fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
#endif
        im.pipe_read = ends[0];
        im.out_file = fdopen(ends[1], "w");
        if (!im.out_file) close(ends[1]);
    }
    im.in_file = fdopen(fcntl(in_fd, F_DUPFD_CLOEXEC, 3), "r");
    im.screen = (im.in_file && im.out_file) ? newterm(nullptr, im.out_file, im.in_file) : nullptr;
    if (im.screen == nullptr) {
        im.CloseFiles();
        throw std::runtime_error("curses cannot start on this terminal");
    }
    set_term(im.screen);
    // Until curses has once been through endwin() it flushes its output
    // after every cursor move, which costs a write per changed row; going
    // through it now, before anything is drawn, makes every refresh one
    // write.
    endwin();
    im.Pass();
    im.SetModes();
    // Curses keeps its own note of the modes, and cannot set them on a pipe.
    nonl();
    // Keys are read from the descriptor and decoded by the console, never
    // by curses; nor does curses cut an update short because keys are
    // waiting.
    keypad(stdscr, FALSE);
    typeahead(-1);
    // Two bars changing places look to curses like a two-row scroll; its
    // search for scrolls costs more than it saves, and rewriting the two
    // rows is fewer bytes than a scroll region.
    idlok(stdscr, FALSE);
    // The full screen is a PC text screen whatever the terminal's own
    // colours: every cell, blanks included, on black.  Pair c + 1 is PC
    // colour c; blanks that curses clears take pair 8, light grey on black.
    if (has_colors()) {
        start_color();
        for (short c = 0; c < 16; ++c) {
            const int fg = COLORS >= 16 ? PcToAnsiColour(c) : PcToAnsiColour(c & 7);
            init_pair(static_cast<short>(c + 1), static_cast<short>(fg), COLOR_BLACK);
        }
        bkgdset(' ' | COLOR_PAIR(8));
    }
    im.BuildGlyphs();
    Resize(out_fd);
}

void CursesScreen::Stop() {
    if (impl_->screen == nullptr) return;
    curs_set(1);
    endwin();
    std::fflush(impl_->out_file);
    impl_->Pass();
}

void CursesScreen::Resume() {
    if (impl_->screen == nullptr) return;
    impl_->SetModes();
    impl_->Invalidate();
}

void CursesScreen::Release() {
    Impl& im = *impl_;
    if (im.screen == nullptr) return;
    delscreen(im.screen);
    im.screen = nullptr;
    im.CloseFiles();
}

void CursesScreen::Resize(int out_fd) {
    if (const std::optional<WindowSize> size = ReadWindowSize(out_fd)) resize_term(size->rows, size->cols);
    erase();
    clearok(curscr, TRUE);
    impl_->Invalidate();
}

bool CursesScreen::LargeEnough() const { return terminal::LargeEnough(WindowSize{COLS, LINES}); }
int CursesScreen::Columns() const { return COLS; }
int CursesScreen::Rows() const { return LINES; }

void CursesScreen::Draw(const CellScreen& grid, bool cursor_visible) {
    Impl& im = *impl_;
    const int rows = std::min(LINES, CellScreen::Rows);
    // Hand curses only the rows that changed, from their first changed cell
    // to their last; it then sends the terminal only what differs from what
    // the terminal shows.  After a resize every row goes.
    bool handed_any = false;
    for (int row = 1; row <= rows; ++row) {
        const std::optional<RowSpan> span =
            im.handed_valid ? ChangedSpan(im.handed, grid.Cells(), row) : RowSpan{row, 1, CellScreen::Columns};
        if (!span) continue;
        im.DrawRun(grid, *span);
        handed_any = true;
    }
    // Rows past the bottom of a smaller window are not handed; the window's
    // size changes only through Resize, which starts afresh.
    im.handed = grid.Cells();
    im.handed_valid = true;
    const int want_cursor = cursor_visible ? 1 : 0;
    const bool cursor_switched = want_cursor != im.cursor_shown;
    if (cursor_switched) {
        // A hidden cursor may stay wherever the update leaves it, which
        // spares curses a move, and with it a write, at every refresh.
        const bool hidden = curs_set(want_cursor) != ERR && want_cursor == 0;
        leaveok(stdscr, hidden ? TRUE : FALSE);
        im.cursor_shown = want_cursor;
    }
    const int cursor_row = std::min(grid.Row(), rows) - 1;
    const int cursor_col = grid.Column() - 1;
    // Nothing new: a refresh would only have curses search the screen for
    // changes, which on a screen of like rows takes long enough to stretch
    // every pause.
    if (!handed_any && !cursor_switched && cursor_row == im.presented_row && cursor_col == im.presented_col) return;
    move(cursor_row, cursor_col);
    refresh();
    im.Pass();
    im.presented_row = cursor_row;
    im.presented_col = cursor_col;
}

void CursesScreen::ShowMessage(const std::vector<std::string>& rows) {
    erase();
    curs_set(0);
    attrset(COLOR_PAIR(8));
    for (std::size_t i = 0; i < rows.size(); ++i) mvaddstr(static_cast<int>(i), 0, rows[i].c_str());
    refresh();
    impl_->Pass();
    impl_->Invalidate();
    impl_->cursor_shown = 0;
}

}  // namespace sortdemo::terminal
