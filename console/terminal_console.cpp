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
#include <functional>
#include <optional>
#include <utility>
#include <random>
#include <stdexcept>
#include <vector>

#include "console/cell_screen.h"
#include "console/terminal_signals.h"
#include "console/tone.h"

namespace sortdemo {

namespace signals = terminal_signals;

namespace {

using Clock = std::chrono::steady_clock;

// How long a lone ESC waits for the rest of a key sequence.
constexpr int EscapeDelayMs = 25;
// How long the terminal has to answer where its cursor is.
constexpr int ProbeTimeoutMs = 200;
// How long a terminal asked for a larger window has to make it so.
constexpr int WindowRequestMs = 500;

struct WindowSize {
    int cols = 0;
    int rows = 0;
};

std::optional<WindowSize> ReadWindowSize(int fd) {
    struct winsize size {};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return WindowSize{size.ws_col, size.ws_row};
}

// The window operation that asks the terminal for a text area of this many
// rows and columns; xterm, VTE and others honour it, the rest ignore it.
std::string WindowSizeRequest(int rows, int cols) {
    return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

struct timespec ToTimespec(std::chrono::nanoseconds ns) {
    struct timespec t {};
    t.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    t.tv_nsec = static_cast<long>(ns.count() % 1000000000);
    return t;
}

bool IsUtf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Takes the user's character type, and decides whether the glyphs go out
// as UTF-8.  What the terminal was seen to do, when it could be asked,
// counts over what the locale says: a terminal that is not UTF-8 gets the
// "C" character type, so that curses sends it no byte above 0x7F; one that
// is gets a UTF-8 character type if the system has one.  Only the character
// type: numbers keep their decimal point in every locale.
bool ChooseLocale(std::optional<bool> terminal_utf8) {
    std::setlocale(LC_CTYPE, "");
    const bool want = terminal_utf8.value_or(IsUtf8Locale());
    if (!want) {
        if (IsUtf8Locale()) std::setlocale(LC_CTYPE, "C");
        return false;
    }
    if (IsUtf8Locale()) return true;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
        if (std::setlocale(LC_CTYPE, name) && IsUtf8Locale()) return true;
    }
    std::setlocale(LC_CTYPE, "C");
    return false;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

const char* Capability(const char* name) {
    const char* value = tigetstr(name);
    return (value == nullptr || value == reinterpret_cast<const char*>(-1)) ? nullptr : value;
}

// tputs hands its output to a function without a context; this is where
// Expand collects it, for the length of one call.
thread_local std::string* expanding = nullptr;
int AppendExpanded(int ch) {
    expanding->push_back(static_cast<char>(ch));
    return ch;
}

// A capability as tputs sends it, padding worked out, for writing later
// where curses cannot be called (after the screen is gone, in a crash).
std::string Expand(const char* name) {
    std::string out;
    if (const char* value = Capability(name)) {
        expanding = &out;
        tputs(value, 1, AppendExpanded);
        expanding = nullptr;
    }
    return out;
}

}  // namespace

struct TerminalConsole::Impl {
    // One change that taking the screen made to the process or the
    // terminal: how to give it back, how to make it again after a suspend,
    // and what to let go of once the screen is given back for good.
    struct Step {
        const char* name;
        std::function<void()> undo;
        std::function<void()> redo;
        std::function<void()> release;
    };

    int in_fd;
    int out_fd;
    StepHook on_step;
    FILE* in_file = nullptr;
    FILE* out_file = nullptr;
    SCREEN* screen = nullptr;
    bool full_screen = false;
    bool input_closed = false;
    bool utf8 = false;

    // What taking the screen changed, in the order it was changed.
    std::vector<Step> steps;
    struct termios saved_modes {};
    int saved_stderr = -1;
    std::string saved_ctype;
    // The window's size when it was found too small and asked to grow.
    std::optional<WindowSize> found_size;

    // What the program wrote, and what curses was last handed.
    CellScreen grid;
    Frame handed{};
    bool handed_valid = false;
    int cursor_shown = -1;
    // Where the last refresh left the cursor, 0-based; -1 before the first.
    int presented_row = -1;
    int presented_col = -1;
    bool waiting_for_key = false;
    KeyDecoder keys;
    // When the last byte came in; a lone ESC held back since then is the
    // Escape key once the escape delay has passed.
    Clock::time_point last_byte{};

    // Curses cells for every code in every colour, built once.
    std::array<cchar_t, 256 * 16> glyphs{};
    std::array<chtype, 256 * 16> narrow_glyphs{};
    // One row's run of cells on its way to curses.
    std::array<cchar_t, CellScreen::Columns> run{};
    // Terminfo strings as tputs sends them, for writing without curses.
    std::string clear_bytes;
    std::string plain_bytes;
    std::string show_cursor_bytes;
    std::string crash_bytes;  // without the window size, which can change

    ToneGenerator speaker;
    // The tone the program has on (ToneOn without ToneOff yet), or 0.
    int tone_hz = 0;
    // While the program is held (stopped by Ctrl-Z, or the window too
    // small) nothing of it advances: its tone is silent and its pause does
    // not run down.  `held_for` adds up the time of every hold so far.
    int holds = 0;
    Clock::time_point held_since{};
    Clock::duration held_for{};
    std::mt19937 random{1};
    // Where the last pause was to end; a pause that follows soon after
    // ends that much later, so a run of pauses keeps to its total.
    Clock::time_point last_deadline{};

    Impl(int in, int out, StepHook hook) : in_fd(in), out_fd(out), on_step(std::move(hook)) {}

    void Enter();
    void Record(Step step);
    void GiveBack();
    void TakeBack();
    void Leave();
    void EndIfSignalled();
    void AskForFullWindow();
    void GiveWindowBack();
    void ArmCrashRestore();
    void StartCurses();
    void StopCurses();
    std::optional<bool> ProbeUtf8();
    std::optional<std::pair<int, int>> ReadCursorReport(Clock::time_point deadline);
    void BuildGlyphs();
    void CheckSignals();
    void Suspend();
    void Resize();
    void WaitUntilLargeEnough();
    void Hold();
    void Release();
    void DropTypedBytes();
    void Present();
    void DrawRun(const RowSpan& span);
    void WriteLine(std::string_view cp437);
    void FeedKeys(std::string_view bytes);
    void ReadTypedKeys();
    void FlushLoneEscape();
    bool SleepUntil(Clock::time_point& deadline);
};

// --- Taking the screen and giving it back --------------------------------------

void TerminalConsole::Impl::Record(Step step) {
    steps.push_back(std::move(step));
    if (on_step) on_step(steps.back().name);
}

void TerminalConsole::Impl::Enter() {
    if (full_screen) return;
    try {
        if (tcgetattr(in_fd, &saved_modes) != 0) throw std::runtime_error("cannot read the terminal's modes");
        Record({"modes", [this] { tcsetattr(in_fd, TCSADRAIN, &saved_modes); }, nullptr, nullptr});

        // Our handlers go in before curses starts, so curses leaves these
        // signals to us.
        if (!signals::Install()) throw std::runtime_error("cannot make a pipe for the signal handlers");
        Record({"signals", [] { signals::Restore(); }, [] { signals::Install(); },
                [] { signals::CloseWakePipe(); }});

        // Whatever a library prints on standard error must not land on the
        // full screen; when standard error is this terminal, it goes nowhere
        // until the screen is given back.
        struct stat err_stat {}, out_stat {};
        if (isatty(STDERR_FILENO) && fstat(STDERR_FILENO, &err_stat) == 0 && fstat(out_fd, &out_stat) == 0 &&
            err_stat.st_rdev == out_stat.st_rdev) {
            auto mute = [] {
                const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (null_fd >= 0) {
                    dup2(null_fd, STDERR_FILENO);
                    close(null_fd);
                }
            };
            saved_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
            if (saved_stderr >= 0) {
                mute();
                Record({"stderr", [this] { dup2(saved_stderr, STDERR_FILENO); }, mute, [this] {
                            close(saved_stderr);
                            saved_stderr = -1;
                        }});
            }
        }

        const std::optional<bool> terminal_utf8 = ProbeUtf8();
        const char* ctype = std::setlocale(LC_CTYPE, nullptr);
        saved_ctype = ctype ? ctype : "C";
        utf8 = ChooseLocale(terminal_utf8);
        Record({"locale", nullptr, nullptr, [this] { std::setlocale(LC_CTYPE, saved_ctype.c_str()); }});

        // The PC switched to its 80x50 mode; a terminal window that is
        // smaller is asked to become that size, and given its own back on
        // the way out.
        AskForFullWindow();
        Record({"size", [this] { GiveWindowBack(); }, [this] { AskForFullWindow(); }, nullptr});

        StartCurses();
        Record({"curses", [this] { StopCurses(); },
                [this] {
                    reset_prog_mode();
                    ArmCrashRestore();
                    Resize();
                },
                [this] {
                    delscreen(screen);
                    screen = nullptr;
                    if (in_file) std::fclose(in_file);
                    if (out_file) std::fclose(out_file);
                    in_file = out_file = nullptr;
                }});
    } catch (const std::exception&) {
        Leave();
        throw;
    }
    full_screen = true;
    Resize();
}

void TerminalConsole::Impl::StartCurses() {
    in_file = fdopen(fcntl(in_fd, F_DUPFD_CLOEXEC, 3), "r");
    out_file = fdopen(fcntl(out_fd, F_DUPFD_CLOEXEC, 3), "w");
    screen = (in_file && out_file) ? newterm(nullptr, out_file, in_file) : nullptr;
    if (screen == nullptr) {
        if (in_file) std::fclose(in_file);
        if (out_file) std::fclose(out_file);
        in_file = out_file = nullptr;
        throw std::runtime_error("curses cannot start on this terminal");
    }
    set_term(screen);
    // Until curses has once been through endwin() it flushes its output
    // after every cursor move, which costs a write per changed row; going
    // through it now, before anything is drawn, makes every refresh one
    // write.
    endwin();
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Keys are read from the descriptor and decoded here, never by curses;
    // nor does curses cut an update short because keys are waiting.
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
    BuildGlyphs();
    clear_bytes = Expand("clear");
    plain_bytes = Expand("sgr0") + Expand("op");
    show_cursor_bytes = Expand("cnorm");
    // What a crash writes: plain colours, out of the alternate screen, the
    // cursor shown; and the modes as found.
    crash_bytes = plain_bytes + Expand("rmcup") + plain_bytes + show_cursor_bytes;
    ArmCrashRestore();
}

void TerminalConsole::Impl::ArmCrashRestore() {
    const std::string size_bytes = found_size ? WindowSizeRequest(found_size->rows, found_size->cols) : "";
    signals::ArmCrashRestore(out_fd, crash_bytes + size_bytes, &saved_modes);
}

// Asks a window smaller than the screen for 80 columns by 50 rows, and waits
// a moment for it to change: a terminal that honours the request resizes
// the window and the kernel says so with SIGWINCH.  One that does not shows
// the message of a window too small once the moment has passed.
void TerminalConsole::Impl::AskForFullWindow() {
    found_size.reset();
    const std::optional<WindowSize> size = ReadWindowSize(out_fd);
    if (!size || (size->cols >= NeededColumns && size->rows >= NeededRows)) return;
    if (!WriteAll(out_fd, WindowSizeRequest(NeededRows, NeededColumns))) return;
    found_size = size;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WindowRequestMs);
    for (;;) {
        const std::optional<WindowSize> now = ReadWindowSize(out_fd);
        if (now && now->cols >= NeededColumns && now->rows >= NeededRows) return;
        // The main path acts on an ending signal; a stop waits its turn.
        if (signals::PendingEnd()) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return;
        struct pollfd wake {signals::WakeFd(), POLLIN, 0};
        if (poll(&wake, 1, static_cast<int>(left)) > 0) signals::Drain();
    }
}

void TerminalConsole::Impl::GiveWindowBack() {
    if (!found_size) return;
    WriteAll(out_fd, WindowSizeRequest(found_size->rows, found_size->cols));
    found_size.reset();
}

void TerminalConsole::Impl::StopCurses() {
    signals::DisarmCrashRestore();
    curs_set(1);
    endwin();
    if (out_file) std::fflush(out_file);
    // Some terminals restore the cursor's visibility along with its
    // position when they leave the alternate screen, which can bring back a
    // cursor hidden during a sort; and some restore the colours saved by the
    // last cursor save on the alternate screen (curses saves it around a
    // scroll region), which would paint the normal screen black.  Plain
    // colours and the cursor shown once more settle both.
    WriteAll(out_fd, plain_bytes + show_cursor_bytes);
}

// Undoes every step, the last one first.  The steps stay recorded, so
// TakeBack can make them again.
void TerminalConsole::Impl::GiveBack() {
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (step->undo) step->undo();
}

void TerminalConsole::Impl::TakeBack() {
    for (Step& step : steps)
        if (step.redo) step.redo();
}

void TerminalConsole::Impl::Leave() {
    full_screen = false;
    if (steps.empty()) return;
    GiveBack();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (step->release) step->release();
    steps.clear();
}

// The one place an ending signal is acted on: the screen is given back,
// then the program ends by the signal itself, so the shell sees the real
// cause.  A signal that came while the screen was being given back ends it
// the same way.
void TerminalConsole::Impl::EndIfSignalled() {
    if (const int sig = signals::PendingEnd()) {
        speaker.Stop();
        Leave();
        signals::EndBySignal(sig);
    }
}

// Asks the terminal whether it takes UTF-8: where the cursor is, then one
// two-byte character (é, which in Latin-1 is two printable characters and no
// control), then where the cursor is now.  One column on is UTF-8, two is
// not; the character is blanked again.  No answer within a moment, as from
// a terminal that cannot report the cursor, leaves it to the locale; then
// nothing has been shown.  Keys typed meanwhile stay typed.
std::optional<bool> TerminalConsole::Impl::ProbeUtf8() {
    struct termios quiet = saved_modes;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd, TCSANOW, &quiet) != 0) return std::nullopt;
    std::optional<bool> answer;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ProbeTimeoutMs);
    if (WriteAll(out_fd, "\x1b[6n")) {
        if (const auto before = ReadCursorReport(deadline); before && WriteAll(out_fd, "\xc3\xa9\x1b[6n")) {
            const auto after = ReadCursorReport(deadline + std::chrono::milliseconds(ProbeTimeoutMs));
            const int width = after && after->first == before->first ? after->second - before->second : 0;
            if (width == 1 || width == 2) {
                const std::string back(static_cast<std::size_t>(width), '\b');
                WriteAll(out_fd, back + std::string(back.size(), ' ') + back);
                answer = width == 1;
            }
        }
    }
    tcsetattr(in_fd, TCSANOW, &saved_modes);
    return answer;
}

// Reads up to a cursor position report, ESC [ row ; column R, and returns
// (row, column); every other byte goes to the keys.
std::optional<std::pair<int, int>> TerminalConsole::Impl::ReadCursorReport(Clock::time_point deadline) {
    std::string held;  // a report's beginning, until it proves to be one
    int numbers[2] = {0, 0};
    int field = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        struct pollfd fd {in_fd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        char bytes[64];
        const ssize_t got = read(in_fd, bytes, sizeof bytes);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = bytes[i];
            const bool fits = (held.empty() && c == '\x1b') || (held.size() == 1 && c == '[') ||
                              (held.size() >= 2 && ((c >= '0' && c <= '9') || (c == ';' && field == 0) || c == 'R'));
            if (!fits) {
                keys.Feed(held);
                held.clear();
                field = 0;
                numbers[0] = numbers[1] = 0;
                if (c == '\x1b') {
                    held = c;
                } else {
                    keys.Feed(static_cast<unsigned char>(c));
                }
                continue;
            }
            held += c;
            if (c == ';') {
                field = 1;
            } else if (c >= '0' && c <= '9' && held.size() > 2) {
                numbers[field] = std::min(numbers[field] * 10 + (c - '0'), 100000);
            } else if (c == 'R') {
                if (field == 1) {
                    // Whatever came with the report is typed keys.
                    keys.Feed(std::string_view(bytes + i + 1, static_cast<std::size_t>(got - i - 1)));
                    return std::pair{numbers[0], numbers[1]};
                }
                keys.Feed(held);
                held.clear();
                field = 0;
                numbers[0] = numbers[1] = 0;
            }
        }
    }
    keys.Feed(held);
    return std::nullopt;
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
    signals::Drain();
    EndIfSignalled();
    if (signals::TakeStop() && full_screen) Suspend();
    if (signals::TakeResize() && full_screen) {
        reset_prog_mode();
        Resize();
    }
}

void TerminalConsole::Impl::Suspend() {
    Hold();
    // The tone ramps down before the whole process stops.
    speaker.WaitUntilQuiet(std::chrono::milliseconds(30));
    GiveBack();
    signals::StopSelf();
    // Continued.
    TakeBack();
    signals::TakeResize();
    Release();
}

void TerminalConsole::Impl::Hold() {
    if (holds++ > 0) return;
    held_since = Clock::now();
    speaker.Stop();
}

// The program goes on where it was: the pause with the time it had left,
// and the tone, if one was on, for the rest of its time.
void TerminalConsole::Impl::Release() {
    if (holds == 0 || --holds > 0) return;
    held_for += Clock::now() - held_since;
    if (tone_hz > 0) speaker.Start(tone_hz);
}

void TerminalConsole::Impl::Resize() {
    if (const std::optional<WindowSize> size = ReadWindowSize(out_fd)) resize_term(size->rows, size->cols);
    erase();
    clearok(curscr, TRUE);
    handed_valid = false;
    cursor_shown = -1;
}

// Holds the program while the window is too small: keys typed at the
// message are dropped, only signals are acted on (Ctrl-C leaves).  Once the
// window is large enough the screen is painted afresh by the next refresh.
void TerminalConsole::Impl::WaitUntilLargeEnough() {
    if (!full_screen || (LINES >= NeededRows && COLS >= NeededColumns)) return;
    Hold();
    while (full_screen && (LINES < NeededRows || COLS < NeededColumns)) {
        erase();
        curs_set(0);
        cursor_shown = 0;
        attrset(COLOR_PAIR(8));
        mvprintw(0, 0, "This window is %d columns by %d rows.", COLS, LINES);
        mvprintw(2, 0, "The sort demo needs at least %d columns by %d rows.", NeededColumns, NeededRows);
        mvprintw(4, 0, "Make the window larger, or press Ctrl-C to leave.");
        refresh();
        handed_valid = false;
        struct pollfd fds[2] = {{signals::WakeFd(), POLLIN, 0}, {input_closed ? -1 : in_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) > 0 && fds[1].revents != 0) DropTypedBytes();
        CheckSignals();
    }
    Release();
}

void TerminalConsole::Impl::DropTypedBytes() {
    char bytes[256];
    const ssize_t got = read(in_fd, bytes, sizeof bytes);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) input_closed = true;
}

// --- Drawing -----------------------------------------------------------------

void TerminalConsole::Impl::DrawRun(const RowSpan& span) {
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

void TerminalConsole::Impl::Present() {
    CheckSignals();
    if (!full_screen) return;
    WaitUntilLargeEnough();
    const int rows = std::min(LINES, CellScreen::Rows);
    // Hand curses only the rows that changed, from their first changed cell
    // to their last; it then sends the terminal only what differs from what
    // the terminal shows.  After a resize every row goes.
    bool handed_any = false;
    for (int row = 1; row <= rows; ++row) {
        const std::optional<RowSpan> span =
            handed_valid ? ChangedSpan(handed, grid.Cells(), row) : RowSpan{row, 1, CellScreen::Columns};
        if (!span) continue;
        DrawRun(*span);
        handed_any = true;
    }
    // Rows past the bottom of a smaller window are not handed; the window's
    // size changes only through Resize, which starts afresh.
    handed = grid.Cells();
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
    WriteAll(out_fd, text);
}

// --- Keys ----------------------------------------------------------------------

void TerminalConsole::Impl::FeedKeys(std::string_view bytes) {
    keys.Feed(bytes);
    last_byte = Clock::now();
}

// Takes in what has been typed, without waiting.
void TerminalConsole::Impl::ReadTypedKeys() {
    if (input_closed) return;
    struct pollfd fd {in_fd, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return;
    if (fd.revents & POLLNVAL) {
        input_closed = true;
        return;
    }
    char bytes[256];
    const ssize_t got = read(in_fd, bytes, sizeof bytes);
    if (got > 0) {
        FeedKeys(std::string_view(bytes, static_cast<std::size_t>(got)));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: what was typed before still counts.
        input_closed = true;
        keys.Flush();
    }
}

// A lone ESC with nothing after it for the escape delay is the Escape key.
void TerminalConsole::Impl::FlushLoneEscape() {
    if (keys.Waiting() && Clock::now() - last_byte >= std::chrono::milliseconds(EscapeDelayMs)) keys.Flush();
}

// Sleeps until `deadline`, acting on signals as they come and taking in
// the keys typed meanwhile.  Returns false as soon as Esc is pressed on its
// own, true at the deadline.  Time the program is held does not count: the
// deadline moves on by it.
bool TerminalConsole::Impl::SleepUntil(Clock::time_point& deadline) {
    for (Clock::duration held_before = held_for;; held_before = held_for) {
        FlushLoneEscape();
        if (keys.HasEscape()) return false;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return true;
        Clock::time_point wake = deadline;
        if (keys.Waiting()) wake = std::min(wake, last_byte + std::chrono::milliseconds(EscapeDelayMs));
        const struct timespec timeout = ToTimespec(std::max(wake - now, Clock::duration::zero()));
        struct pollfd fds[2] = {{input_closed ? -1 : in_fd, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
        const int ready = ppoll(fds, 2, &timeout, nullptr);
        if (ready < 0 || (fds[1].revents & POLLIN)) {
            // A signal: act on it (a resize repaints at once), then sleep on
            // to the same deadline, or as much later as the program was held.
            Present();
            deadline += held_for - held_before;
        }
        if (ready > 0 && fds[0].revents != 0) ReadTypedKeys();
    }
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
    const bool can_address = Capability("cup") != nullptr;
    del_curterm(cur_term);
    if (!can_address) {
        problem = std::string("the terminal type '") + term +
                  "' cannot move the cursor; this program needs a terminal with cursor addressing, such as "
                  "xterm-256color.";
        return false;
    }
    return true;
}

TerminalConsole::TerminalConsole(int in_fd, int out_fd, StepHook on_step)
    : impl_(std::make_unique<Impl>(in_fd, out_fd, std::move(on_step))) {
#ifdef __linux__
    // Wake from pauses on time rather than up to 50 microseconds late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

TerminalConsole::~TerminalConsole() {
    impl_->speaker.Stop();
    impl_->Leave();
    impl_->speaker.Close();
}

ScreenMode TerminalConsole::CurrentScreenMode() { return impl_->full_screen ? ColourText80x50 : NormalTextMode; }

void TerminalConsole::SetScreenMode(ScreenMode mode) {
    if (mode == ColourText80x50) {
        impl_->Enter();
        impl_->grid.SetForeground(7);
        impl_->grid.Clear();
    } else {
        impl_->speaker.Stop();
        impl_->Leave();
        impl_->EndIfSignalled();
    }
}

void TerminalConsole::ClearScreen() {
    if (impl_->full_screen)
        impl_->grid.Clear();
    else
        WriteAll(impl_->out_fd, impl_->clear_bytes);
}

void TerminalConsole::MoveCursor(int col, int row) {
    if (impl_->full_screen) impl_->grid.MoveCursor(col, row);
}

void TerminalConsole::SetForeground(int colour) {
    if (impl_->full_screen) impl_->grid.SetForeground(colour);
}

void TerminalConsole::WriteText(std::string_view cp437) {
    if (impl_->full_screen)
        impl_->grid.WriteText(cp437);
    else
        impl_->WriteLine(cp437);
}

void TerminalConsole::WriteCell(unsigned char code) {
    const char byte = static_cast<char>(code);
    WriteText(std::string_view(&byte, 1));
}

void TerminalConsole::WriteNewLine() {
    if (impl_->full_screen)
        impl_->grid.WriteNewLine();
    else
        WriteAll(impl_->out_fd, "\n");
}

int TerminalConsole::CursorColumn() const { return impl_->grid.Column(); }
int TerminalConsole::CursorRow() const { return impl_->grid.Row(); }

void TerminalConsole::Refresh() { impl_->Present(); }

Key TerminalConsole::ReadKey() {
    Impl& im = *impl_;
    for (;;) {
        if (auto key = im.keys.Next()) return *key;
        if (im.input_closed || !im.full_screen) return Key{Key::Closed, 0};
        im.waiting_for_key = true;
        im.Present();
        im.waiting_for_key = false;
        if (!im.full_screen) continue;
        // Sleep until a key or a signal arrives; a lone ESC waits only a
        // moment for the rest of a sequence.
        struct pollfd fds[2] = {{im.in_fd, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
        const int ready = poll(fds, 2, im.keys.Waiting() ? EscapeDelayMs : -1);
        if (ready < 0) continue;
        if (ready == 0) {
            im.keys.Flush();
            continue;
        }
        if (fds[0].revents != 0) im.ReadTypedKeys();
    }
}

bool TerminalConsole::TakeEscape() {
    Impl& im = *impl_;
    if (!im.full_screen) return false;
    im.ReadTypedKeys();
    im.FlushLoneEscape();
    return im.keys.DropThroughEscape();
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
    Clock::time_point deadline = (follows ? im.last_deadline : now) + length;
    // Esc cuts the pause short; the next pause then runs from when it did.
    im.last_deadline = im.SleepUntil(deadline) ? deadline : Clock::now();
}

bool TerminalConsole::OpenToneDevice() { return impl_->speaker.Open(); }

void TerminalConsole::ToneOn(int hz) {
    impl_->tone_hz = hz;
    // Held, the tone waits for the program to go on.
    if (impl_->holds == 0) impl_->speaker.Start(hz);
}

void TerminalConsole::ToneOff() {
    impl_->tone_hz = 0;
    impl_->speaker.Stop();
}

TimeStamp TerminalConsole::ReadClock() {
    // Universal time: only differences of stamps are ever used, and local
    // time jumps when the clocks change.
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm utc {};
    gmtime_r(&now.tv_sec, &utc);
    return TimeStamp{static_cast<std::uint16_t>(utc.tm_hour), static_cast<std::uint16_t>(utc.tm_min),
                     static_cast<std::uint16_t>(utc.tm_sec), static_cast<std::uint16_t>(now.tv_nsec / 10000000)};
}

void TerminalConsole::SeedRandom() {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                       static_cast<std::uint32_t>(getpid()), std::random_device{}()};
    impl_->random.seed(seed);
}

int TerminalConsole::RandomBelow(int n) { return std::uniform_int_distribution<int>(0, n - 1)(impl_->random); }

}  // namespace sortdemo
