// The terminal console.  This is the only file of the program that talks to
// curses.
#include "console/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h defines short macro names for every capability; drop the ones that
// clash with ordinary words below.
#undef lines
#undef columns
#undef tab
#undef tone

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>
#include <type_traits>

#include "console/cell_screen.h"
#include "console/tone.h"

namespace sortdemo {

namespace {

// --- Signals ---------------------------------------------------------------
// Handlers only record what arrived and wake the main path through a pipe;
// the console acts on it at its next operation (every refresh, pause and key
// wait).  These are the only file-level variables: a handler cannot reach
// an object.
volatile sig_atomic_t pending_fatal = 0;  // SIGINT, SIGTERM, SIGHUP, SIGQUIT
volatile sig_atomic_t pending_stop = 0;   // SIGTSTP
volatile sig_atomic_t pending_resize = 0; // SIGWINCH, and SIGCONT after a stop
int wake_pipe[2] = {-1, -1};

// Bytes that put the terminal back, and its modes, for the crash handler,
// which cannot call curses.
char crash_restore[256];
std::size_t crash_restore_len = 0;
struct termios crash_termios;
int crash_tty_fd = -1;

constexpr int FatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Wake() {
    if (wake_pipe[1] >= 0) {
        const int saved = errno;
        [[maybe_unused]] ssize_t n = write(wake_pipe[1], "x", 1);
        errno = saved;
    }
}

extern "C" void OnFatal(int sig) {
    pending_fatal = sig;
    Wake();
}
extern "C" void OnStop(int) {
    pending_stop = 1;
    Wake();
}
extern "C" void OnResize(int) {
    pending_resize = 1;
    Wake();
}
extern "C" void OnCrash(int sig) {
    if (crash_tty_fd >= 0) {
        [[maybe_unused]] ssize_t n = write(crash_tty_fd, crash_restore, crash_restore_len);
        tcsetattr(crash_tty_fd, TCSANOW, &crash_termios);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// --- Glyphs and colours ----------------------------------------------------

// PC colour order (blue before red) to the terminal's (red before blue).
constexpr short PcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A stand-in for a code page 437 byte on a terminal without Unicode.
char AsciiStandIn(unsigned char code) {
    switch (code) {
        case 2: return '@';
        case 176: return ':';
        case 186: return '|';
        case 205: return '=';
        case 187: case 188: case 200: case 201: return '+';
        default: return (code >= 32 && code < 127) ? static_cast<char>(code) : '?';
    }
}

bool IsUtf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Takes the user's locale; if it is not UTF-8, a UTF-8 one if the system has
// one.  Returns whether the glyphs can be shown as Unicode.
bool ChooseLocale() {
    std::setlocale(LC_ALL, "");
    if (IsUtf8Locale()) return true;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
        if (std::setlocale(LC_CTYPE, name) && IsUtf8Locale()) return true;
    }
    std::setlocale(LC_CTYPE, "");
    return false;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string TermString(const char* cap) {
    char* value = tigetstr(const_cast<char*>(cap));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

using Clock = std::chrono::steady_clock;

}  // namespace

struct TerminalConsole::Impl {
    int in_fd;
    int out_fd;
    FILE* in_file = nullptr;
    FILE* out_file = nullptr;
    SCREEN* screen = nullptr;
    bool full_screen = false;
    bool input_closed = false;
    bool utf8 = false;

    struct termios saved_modes {};
    bool have_saved_modes = false;
    struct sigaction saved_actions[NSIG] {};
    int saved_stderr = -1;

    // What the program wrote, and what curses was last handed.
    CellScreen grid;
    std::array<Cell, CellScreen::Columns * CellScreen::Rows> handed{};
    bool handed_valid = false;
    int cursor_shown = -1;
    // Where the last refresh left the cursor, 0-based; -1 before the first.
    int presented_row = -1;
    int presented_col = -1;
    bool waiting_for_key = false;

    // Curses cells for every code in every colour, built once.
    std::array<cchar_t, 256 * 16> glyphs{};
    std::array<chtype, 256 * 16> narrow_glyphs{};
    // One row's run of cells on its way to curses.
    std::array<cchar_t, CellScreen::Columns> run{};
    std::string clear_sequence;
    std::string show_cursor;

    ToneGenerator speaker;
    std::mt19937 random{1};
    // Where the last pause was to end; a pause that follows soon after
    // ends that much later, so a run of pauses keeps to its total.
    Clock::time_point last_deadline{};

    Impl(int in, int out) : in_fd(in), out_fd(out) {}

    void Enter();
    void Leave();
    void InstallHandlers();
    void RestoreHandlers();
    void BuildGlyphs();
    void CheckSignals();
    void Suspend();
    void ShowCursorAfterLeaving();
    void Resize();
    void WaitUntilLargeEnough();
    void Present();
    void DrawRun(int row, int first, int last);
    void WriteLine(std::string_view cp437);
};

// --- Entering and leaving the full screen ------------------------------------

void TerminalConsole::Impl::Enter() {
    if (full_screen) return;
    have_saved_modes = tcgetattr(in_fd, &saved_modes) == 0;
    if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
        for (int fd : wake_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    // Our handlers go in before curses starts, so curses leaves these
    // signals to us.
    InstallHandlers();

    // Whatever a library prints on standard error must not land on the
    // full screen; when standard error is this terminal, it goes nowhere
    // until the screen is given back.
    struct stat err_stat {}, out_stat {};
    if (isatty(STDERR_FILENO) && fstat(STDERR_FILENO, &err_stat) == 0 && fstat(out_fd, &out_stat) == 0 &&
        err_stat.st_rdev == out_stat.st_rdev) {
        const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd >= 0) {
            saved_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
            dup2(null_fd, STDERR_FILENO);
            close(null_fd);
        }
    }

    utf8 = ChooseLocale();
    in_file = fdopen(fcntl(in_fd, F_DUPFD_CLOEXEC, 3), "r");
    out_file = fdopen(fcntl(out_fd, F_DUPFD_CLOEXEC, 3), "w");
    screen = (in_file && out_file) ? newterm(nullptr, out_file, in_file) : nullptr;
    if (screen == nullptr) {
        RestoreHandlers();
        throw std::runtime_error("cannot start the terminal");
    }
    set_term(screen);
    // Until curses has once been through endwin() it flushes its output
    // after every cursor move, which costs a write per changed row; going
    // through it now, before anything is drawn, makes every refresh one
    // write.
    endwin();
    full_screen = true;
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // Two bars changing places look to curses like a two-row scroll; its
    // search for scrolls costs more than it saves, and rewriting the two
    // rows is fewer bytes than a scroll region.
    idlok(stdscr, FALSE);
    set_escdelay(25);
    if (has_colors()) {
        start_color();
        const short background = use_default_colors() == OK ? -1 : COLOR_BLACK;
        for (short c = 0; c < 16; ++c) {
            const short fg = COLORS >= 16 ? static_cast<short>(PcToAnsi[c & 7] + (c & 8)) : PcToAnsi[c & 7];
            init_pair(static_cast<short>(c + 1), fg, background);
        }
    }
    BuildGlyphs();
    clear_sequence = TermString("clear");
    show_cursor = TermString("cnorm");

    // What the crash handler writes: leave the alternate screen, show the
    // cursor, plain colours.
    std::string restore = TermString("sgr0") + TermString("rmcup") + show_cursor;
    crash_restore_len = std::min(restore.size(), sizeof crash_restore);
    std::memcpy(crash_restore, restore.data(), crash_restore_len);
    if (have_saved_modes) crash_termios = saved_modes;
    crash_tty_fd = out_fd;

    Resize();
    handed_valid = false;
    cursor_shown = -1;
}

void TerminalConsole::Impl::Leave() {
    if (!full_screen) return;
    full_screen = false;
    crash_tty_fd = -1;
    curs_set(1);
    endwin();
    if (out_file) std::fflush(out_file);
    ShowCursorAfterLeaving();
    if (have_saved_modes) tcsetattr(in_fd, TCSADRAIN, &saved_modes);
    delscreen(screen);
    screen = nullptr;
    if (in_file) std::fclose(in_file);
    if (out_file) std::fclose(out_file);
    in_file = out_file = nullptr;
    if (saved_stderr >= 0) {
        dup2(saved_stderr, STDERR_FILENO);
        close(saved_stderr);
        saved_stderr = -1;
    }
    RestoreHandlers();
    // A signal that came while the screen was being given back still ends
    // the program, now by its default action.
    if (pending_fatal) raise(pending_fatal);
}

// Some terminals restore the cursor's visibility along with its position
// when they leave the alternate screen, which can bring back a cursor hidden
// during a sort; showing it once more after leaving settles it.
void TerminalConsole::Impl::ShowCursorAfterLeaving() {
    WriteAll(out_fd, show_cursor.data(), show_cursor.size());
}

void TerminalConsole::Impl::InstallHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a pause or a wait wakes up to act
    auto install = [&](int sig, void (*handler)(int)) {
        action.sa_handler = handler;
        sigaction(sig, &action, &saved_actions[sig]);
    };
    for (int sig : FatalSignals) {
        // A signal the user had ignored (nohup) stays ignored.
        sigaction(sig, nullptr, &saved_actions[sig]);
        if (saved_actions[sig].sa_handler != SIG_IGN) install(sig, OnFatal);
    }
    install(SIGTSTP, OnStop);
    install(SIGWINCH, OnResize);
    // Continued after a stop that could not be caught: the shell may have
    // changed the modes and the screen meanwhile.
    install(SIGCONT, OnResize);
    for (int sig : CrashSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        saved_actions[sig] = old;
        // Leave a sanitizer's or debugger's handler alone.
        if (old.sa_handler == SIG_DFL) install(sig, OnCrash);
    }
}

void TerminalConsole::Impl::RestoreHandlers() {
    for (int sig : FatalSignals) sigaction(sig, &saved_actions[sig], nullptr);
    for (int sig : CrashSignals) sigaction(sig, &saved_actions[sig], nullptr);
    sigaction(SIGTSTP, &saved_actions[SIGTSTP], nullptr);
    sigaction(SIGWINCH, &saved_actions[SIGWINCH], nullptr);
    sigaction(SIGCONT, &saved_actions[SIGCONT], nullptr);
}

void TerminalConsole::Impl::BuildGlyphs() {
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
            if (utf8) {
                wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(static_cast<unsigned char>(code))), 0};
                if (code == 0) text[0] = L' ';
                setcchar(&glyphs[index], text, attr, pair, nullptr);
            } else {
                chtype ch;
                switch (code) {
                    case 176: ch = ACS_CKBOARD; break;
                    case 186: ch = ACS_VLINE; break;
                    case 205: ch = ACS_HLINE; break;
                    case 201: ch = ACS_ULCORNER; break;
                    case 187: ch = ACS_URCORNER; break;
                    case 200: ch = ACS_LLCORNER; break;
                    case 188: ch = ACS_LRCORNER; break;
                    default: ch = static_cast<unsigned char>(AsciiStandIn(static_cast<unsigned char>(code)));
                }
                narrow_glyphs[index] = ch | attr | static_cast<chtype>(COLOR_PAIR(pair));
            }
        }
    }
}

// --- Signals, suspending and resizing ----------------------------------------

void TerminalConsole::Impl::CheckSignals() {
    if (wake_pipe[0] >= 0) {
        char drain[64];
        while (read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (pending_fatal) {
        const int sig = pending_fatal;
        Leave();
        // End by the signal itself, so the shell sees the real cause.
        signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(sig);
        _exit(128 + sig);
    }
    if (pending_stop) {
        pending_stop = 0;
        if (full_screen) Suspend();
    }
    if (pending_resize) {
        pending_resize = 0;
        if (full_screen) {
            reset_prog_mode();
            Resize();
        }
    }
}

void TerminalConsole::Impl::Suspend() {
    // Give the terminal back, stop, and take it again on continue.
    curs_set(1);
    endwin();
    if (out_file) std::fflush(out_file);
    ShowCursorAfterLeaving();
    if (have_saved_modes) tcsetattr(in_fd, TCSADRAIN, &saved_modes);
    if (saved_stderr >= 0) dup2(saved_stderr, STDERR_FILENO);

    struct sigaction ours {}, deflt {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(SIGTSTP, &deflt, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigaction(SIGTSTP, &ours, nullptr);
    pending_resize = 0;

    if (saved_stderr >= 0) {
        const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd >= 0) {
            dup2(null_fd, STDERR_FILENO);
            close(null_fd);
        }
    }
    reset_prog_mode();
    Resize();
}

void TerminalConsole::Impl::Resize() {
    struct winsize size {};
    if (ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    erase();
    clearok(curscr, TRUE);
    handed_valid = false;
    cursor_shown = -1;
}

void TerminalConsole::Impl::WaitUntilLargeEnough() {
    while (full_screen && (LINES < NeededRows || COLS < NeededColumns)) {
        erase();
        curs_set(0);
        cursor_shown = 0;
        mvprintw(0, 0, "This window is %d columns by %d rows.", COLS, LINES);
        mvprintw(2, 0, "The sort demo needs at least %d columns by %d rows.", NeededColumns, NeededRows);
        mvprintw(4, 0, "Make the window larger, or press Ctrl-C to leave.");
        refresh();
        handed_valid = false;
        struct pollfd wait {wake_pipe[0], POLLIN, 0};
        poll(&wait, 1, -1);
        CheckSignals();
    }
}

// --- Drawing -----------------------------------------------------------------

// Cells compare as bytes, a row at a time.
static_assert(std::has_unique_object_representations_v<Cell>);

void TerminalConsole::Impl::DrawRun(int row, int first, int last) {
    const auto glyph_index = [](const Cell& cell) {
        return static_cast<std::size_t>(cell.code * 16 + (cell.colour & 15));
    };
    if (utf8) {
        // One call for the run: curses copies the cells as they are, where a
        // call per cell goes through its character handling every time.
        for (int col = first; col <= last; ++col)
            run[static_cast<std::size_t>(col - first)] = glyphs[glyph_index(grid.At(col, row))];
        mvadd_wchnstr(row - 1, first - 1, run.data(), last - first + 1);
    } else {
        for (int col = first; col <= last; ++col)
            mvaddch(row - 1, col - 1, narrow_glyphs[glyph_index(grid.At(col, row))]);
    }
}

void TerminalConsole::Impl::Present() {
    CheckSignals();
    if (!full_screen) return;
    WaitUntilLargeEnough();
    const int rows = std::min(LINES, CellScreen::Rows);
    // Hand curses only the rows that changed, from their first changed cell
    // to their last; it then sends the terminal only what differs from what
    // the terminal shows.
    bool handed_any = false;
    for (int row = 1; row <= rows; ++row) {
        const Cell* now = &grid.At(1, row);
        Cell* before = &handed[static_cast<std::size_t>((row - 1) * CellScreen::Columns)];
        int first = 1;
        int last = CellScreen::Columns;
        if (handed_valid) {
            if (std::memcmp(now, before, sizeof(Cell) * CellScreen::Columns) == 0) continue;
            while (now[first - 1] == before[first - 1]) ++first;
            while (now[last - 1] == before[last - 1]) --last;
        }
        std::copy(now + first - 1, now + last, before + first - 1);
        DrawRun(row, first, last);
        handed_any = true;
    }
    // Rows past the bottom of a 48- or 49-row window are not handed; the
    // window's size changes only through Resize, which starts afresh.
    handed_valid = true;
    const int want_cursor = waiting_for_key ? 1 : 0;
    const bool cursor_switched = want_cursor != cursor_shown;
    if (cursor_switched) {
        // A hidden cursor may stay wherever the update leaves it, which
        // spares curses a move, and with it a write, at every refresh.
        const bool hidden = curs_set(want_cursor) != ERR && want_cursor == 0;
        leaveok(stdscr, hidden ? TRUE : FALSE);
        cursor_shown = want_cursor;
    }
    const int cursor_row = std::min(grid.Row(), rows) - 1;
    const int cursor_col = grid.Column() - 1;
    // Nothing new: a refresh would only have curses search the screen for
    // changes, which on a screen of like rows takes long enough to stretch
    // every pause.
    if (!handed_any && !cursor_switched && cursor_row == presented_row && cursor_col == presented_col) return;
    move(cursor_row, cursor_col);
    refresh();
    presented_row = cursor_row;
    presented_col = cursor_col;
}

void TerminalConsole::Impl::WriteLine(std::string_view cp437) {
    std::string text;
    if (utf8) {
        text = Cp437ToUtf8(cp437);
    } else {
        for (char c : cp437) text += AsciiStandIn(static_cast<unsigned char>(c));
    }
    WriteAll(out_fd, text.data(), text.size());
}

// --- TerminalConsole ---------------------------------------------------------

bool TerminalConsole::CanRun(std::string& problem, int in_fd, int out_fd) {
    if (!isatty(in_fd)) {
        problem = "standard input is not a terminal; run it in a terminal window.";
        return false;
    }
    if (!isatty(out_fd)) {
        problem = "standard output is not a terminal; run it in a terminal window.";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        problem = "TERM is not set; set it to the type of your terminal, such as xterm-256color.";
        return false;
    }
    int error = 0;
    if (setupterm(term, out_fd, &error) != OK) {
        problem = std::string("the terminal type '") + term +
                  "' is not known here; set TERM to the type of your terminal, such as xterm-256color.";
        return false;
    }
    const bool can_address = !TermString("cup").empty();
    del_curterm(cur_term);
    if (!can_address) {
        problem = std::string("the terminal type '") + term +
                  "' cannot move the cursor; this program needs a terminal with cursor addressing, such as "
                  "xterm-256color.";
        return false;
    }
    return true;
}

TerminalConsole::TerminalConsole(int in_fd, int out_fd) : impl_(std::make_unique<Impl>(in_fd, out_fd)) {
#ifdef __linux__
    // Wake from pauses on time rather than up to 50 microseconds late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

TerminalConsole::~TerminalConsole() {
    impl_->Leave();
    impl_->speaker.Close();
}

ScreenMode TerminalConsole::CurrentScreenMode() { return impl_->full_screen ? ColourText80x50 : NormalTextMode; }

void TerminalConsole::SetScreenMode(ScreenMode mode) {
    if (mode == ColourText80x50) {
        impl_->Enter();
        impl_->grid.SetColour(7);
        impl_->grid.Clear();
    } else {
        impl_->speaker.Stop();
        impl_->Leave();
    }
}

void TerminalConsole::ClearScreen() {
    if (impl_->full_screen)
        impl_->grid.Clear();
    else if (!impl_->clear_sequence.empty())
        WriteAll(impl_->out_fd, impl_->clear_sequence.data(), impl_->clear_sequence.size());
}

void TerminalConsole::MoveCursor(int col, int row) {
    if (impl_->full_screen) impl_->grid.MoveCursor(col, row);
}

void TerminalConsole::SetForeground(int colour) {
    if (impl_->full_screen) impl_->grid.SetColour(colour);
}

void TerminalConsole::WriteText(std::string_view cp437) {
    if (impl_->full_screen)
        impl_->grid.Write(cp437);
    else
        impl_->WriteLine(cp437);
}

void TerminalConsole::WriteCell(unsigned char code) {
    const char byte = static_cast<char>(code);
    WriteText(std::string_view(&byte, 1));
}

void TerminalConsole::WriteNewLine() {
    if (impl_->full_screen)
        impl_->grid.NewLine();
    else
        WriteAll(impl_->out_fd, "\n", 1);
}

int TerminalConsole::CursorColumn() const { return impl_->grid.Column(); }
int TerminalConsole::CursorRow() const { return impl_->grid.Row(); }

void TerminalConsole::PutCell(int col, int row, unsigned char code) {
    if (impl_->full_screen) impl_->grid.Set(col, row, code);
}

int TerminalConsole::ScrollCount() const { return impl_->grid.Scrolls(); }

void TerminalConsole::Refresh() { impl_->Present(); }

Key TerminalConsole::ReadKey() {
    Impl& im = *impl_;
    if (im.input_closed || !im.full_screen) return Key{Key::Closed, 0};
    for (;;) {
        im.waiting_for_key = true;
        im.Present();
        im.waiting_for_key = false;
        wint_t ch = 0;
        const int got = get_wch(&ch);
        if (got == OK) {
            if (ch == L'\r' || ch == L'\n') return Key{Key::Enter, 0};
            if (ch == 8 || ch == 127) return Key{Key::Backspace, 0};
            if (ch == 27) return Key{Key::Escape, 0};
            if (ch == 4) return Key{Key::EndOfLine, 0};
            if (ch >= 0x20 && ch < 0x7f) return Key{Key::Char, static_cast<char>(ch)};
            return Key{Key::Ignored, 0};
        }
        if (got == KEY_CODE_YES) {
            if (ch == KEY_ENTER) return Key{Key::Enter, 0};
            if (ch == KEY_BACKSPACE) return Key{Key::Backspace, 0};
            continue;  // KEY_RESIZE and keys the editor has no use for
        }
        // Nothing typed yet: sleep until a key or a signal arrives.
        struct pollfd fds[2] = {{im.in_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            im.input_closed = true;
            return Key{Key::Closed, 0};
        }
        int waiting = 0;
        if ((fds[0].revents & POLLIN) && ioctl(im.in_fd, FIONREAD, &waiting) == 0 && waiting == 0) {
            // Readable with nothing to read: the terminal has gone.
            im.input_closed = true;
            return Key{Key::Closed, 0};
        }
    }
}

void TerminalConsole::PauseMs(int ms) {
    Impl& im = *impl_;
    im.Present();
    if (ms <= 0) return;
    const Clock::time_point now = Clock::now();
    // A pause that comes soon after the last one's deadline runs from that
    // deadline: oversleeping, a late wake-up and the drawing between the two
    // do not add up over the 45 rows of a chart.  After a longer gap, such
    // as a wait for a key, it runs from now.
    const Clock::duration length = std::chrono::milliseconds(ms);
    constexpr Clock::duration CatchUp = std::chrono::milliseconds(20);
    const bool follows = im.last_deadline != Clock::time_point{} && now - im.last_deadline <= length + CatchUp;
    const Clock::time_point deadline = (follows ? im.last_deadline : now) + length;
    const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    struct timespec until {};
    until.tv_sec = static_cast<time_t>(since_epoch.count() / 1000000000);
    until.tv_nsec = static_cast<long>(since_epoch.count() % 1000000000);
    // steady_clock is CLOCK_MONOTONIC with libstdc++ and libc++.
    // A signal cuts the sleep short: act on it (a resize repaints at once),
    // then sleep on to the same deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) im.Present();
    im.last_deadline = deadline;
}

void TerminalConsole::ToneOn(int hz) { impl_->speaker.Start(hz); }
void TerminalConsole::ToneOff() { impl_->speaker.Stop(); }

TimeStamp TerminalConsole::ReadClock() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    return TimeStamp{static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                     static_cast<std::uint16_t>(local.tm_sec), static_cast<std::uint16_t>(now.tv_nsec / 10000000)};
}

void TerminalConsole::SeedRandom() {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                       static_cast<std::uint32_t>(getpid()), std::random_device{}()};
    impl_->random.seed(seed);
}

int TerminalConsole::RandomBelow(int n) { return std::uniform_int_distribution<int>(0, n - 1)(impl_->random); }

}  // namespace sortdemo
