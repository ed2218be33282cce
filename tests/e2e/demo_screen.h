// The program's screens as the end-to-end tests see them on the emulated
// terminal: every fixed text as RowText gives it (trailing blanks trimmed),
// the bar chart read back off the screen, the waits that show the screen
// when they fail, and the check that the terminal was given back.
// SORTDEMO_BINARY, set by the build, is the program under test.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "tests/support/memory_console.h"
#include "demo/bars.h"
#include "tests/support/menu_rows.h"
#include "tests/support/pty_terminal.h"

namespace sortdemo::e2e {

using pty::CellInfo;
using pty::DescribeWaitStatus;
using pty::DefaultColour;
using pty::DiffModes;
using pty::Emulation;
using pty::LaunchOptions;
using pty::Millis;
using pty::PtyTerminal;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

inline constexpr int ChartRows = 45;
inline constexpr int DoneRow = 47;
inline constexpr int PausedRow = 49;
// Where the cursor waits at the two number prompts: after the prompt's blank.
inline constexpr int MenuInputColumn = 51;
inline constexpr int DelayInputColumn = 36;
// Longer than any sort of 45 bars takes at a delay of 1 ms or with sound on.
inline constexpr Millis SortTimeout{100'000};

inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// --- The screens' texts -------------------------------------------------------

inline const std::string Indent(7, ' ');
inline const std::string BarGlyph = "☻";
// Rows 1..16 of the menu, from the copy every test reads; rows 1..5 are the
// title box.
inline std::vector<std::string> MenuRows(const std::string& sound = "FALSE", int delay = 0) {
    return golden::ExpectedMenuRows({.sound = sound, .delay = delay});
}
inline const std::string Top = MenuRows()[0];
inline const std::string Title = MenuRows()[1];
inline const std::string Subtitle = MenuRows()[2];
inline const std::string BlankBoxRow = Indent + "║" + std::string(61, ' ') + "║░";
inline const std::string Bottom = MenuRows()[3];
inline const std::string Shadow = MenuRows()[4];
inline const std::string MenuPrompt = Indent + "Choose a sorting routine, Enter 0 to Quit:";
inline const std::string SoundPrompt = Indent + "Enable Sound Effects? (Y/N):";
inline const std::string DelayPrompt = Indent + "Enter Delay (milliseconds):";
inline const std::string Done = "Sort Completed. Press Enter to Continue.";
inline const std::string PausedLine =
    "Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.";
inline const std::string NotANumber = Indent + "Not a whole number. Enter one from -32768 to 32767.";
inline const std::string OutOfRange = Indent + "Out of range. Enter a whole number from -32768 to 32767.";
inline const std::string Ended = Indent + "Program Ended. Have a nice day!";
inline const std::string NoToneDevice =
    Indent + "No audio device: the tones are silent, each exchange still takes 60 ms.";
// Row 8 of the menu once a Bubble Sort has run; the time is the first group.
inline const std::string BubbleTimed = Indent + R"(1\) Bubble Sort         (\d+\.\d{5}))";

inline std::string DelayRow(int delay) { return MenuRows("FALSE", delay)[13]; }

// Rows 1..5 of the menu on a terminal without UTF-8: the title box in the
// terminal's line-drawing set.
inline std::vector<std::string> LineDrawnMenuTop() {
    return {Indent + "┌" + Repeat("─", 61) + "┐", Indent + "│  ZELKOR Sort Demo Program" + std::string(35, ' ') + "│▒",
            Indent + "│   Shareware demo code to demonstrate Bubble sort routine.   │▒",
            Indent + "└" + Repeat("─", 61) + "┘▒", Indent + " " + Repeat("▒", 63)};
}

// Rows 1..8 of the exit screen; nothing follows them.
inline std::vector<std::string> ExitRows() { return {Top, Title, Subtitle, BlankBoxRow, Bottom, Shadow, "", Ended}; }

// The notice in a window too small for the demo, which needs `needed` rows
// (24 on a terminal that takes UTF-8, 50 on one that does not); nothing
// follows it.
inline std::vector<std::string> TooSmallRows(int cols, int rows, int needed = 24) {
    return {
        "This window is " + std::to_string(cols) + " columns by " + std::to_string(rows) + " rows.",
        "",
        "The sort demo needs at least 80 columns by " + std::to_string(needed) + " rows.",
        "",
        "Make the window larger, or press Ctrl-C to leave.",
        "A smaller font also makes room: Ctrl and minus",
        "in most terminals.",
    };
}

// --- Reading the screen ---------------------------------------------------------

struct ChartBar {
    int len;
    int colour;
    auto operator<=>(const ChartBar&) const = default;
};
using Chart = std::vector<ChartBar>;

// The bars on rows 1..45, or nothing unless every row holds one: a run of
// the bar glyph from column 1 in a single colour.
inline std::optional<Chart> ReadChart(const PtyTerminal& term) {
    Chart chart;
    for (int row = 1; row <= ChartRows; ++row) {
        const std::string text = term.RowText(row);
        const int len = static_cast<int>(text.size() / BarGlyph.size());
        if (len == 0 || text != Repeat(BarGlyph, len)) return std::nullopt;
        const int colour = term.Cell(1, row).fg;
        for (int col = 2; col <= len; ++col)
            if (term.Cell(col, row).fg != colour) return std::nullopt;
        chart.push_back({len, colour});
    }
    return chart;
}

// The first `count` sets of bars that --seed `seed` draws (the first at the
// start, the next at every 9), as the terminal shows them.
inline std::vector<Chart> SeedCharts(const std::string& seed, int count) {
    MemoryConsole con(static_cast<std::uint32_t>(std::stoul(seed)));
    sortdemo::Demo demo{DemoState{}, con};
    std::vector<Chart> charts;
    for (int set = 0; set < count; ++set) {
        FillBars(demo);
        Chart chart;
        for (int bar = 1; bar <= BarCount; ++bar)
            chart.push_back({demo.State.Bars[bar].Len, PcToAnsiColour(demo.State.Bars[bar].Color)});
        charts.push_back(chart);
    }
    return charts;
}

inline bool SortedByLength(const Chart& chart) {
    return std::is_sorted(chart.begin(), chart.end(),
                          [](const ChartBar& a, const ChartBar& b) { return a.len < b.len; });
}

// Pairs of rows whose upper bar is longer: the exchanges a bubble sort of
// neighbours makes on that chart.
inline int Inversions(const Chart& chart) {
    int count = 0;
    for (std::size_t i = 0; i < chart.size(); ++i)
        for (std::size_t j = i + 1; j < chart.size(); ++j)
            if (chart[i].len > chart[j].len) ++count;
    return count;
}

// The passes a Bubble Sort of that chart makes: as many with exchanges as
// the most longer bars any bar has above it, and one more that finds none.
inline int BubblePasses(const Chart& chart) {
    int most = 0;
    for (std::size_t i = 0; i < chart.size(); ++i) {
        int above = 0;
        for (std::size_t j = 0; j < i; ++j) above += chart[j].len > chart[i].len;
        most = std::max(most, above);
    }
    return most + 1;
}

// Whether a chart read at any moment of a sort shows the bars of `bars`.  The
// chart is drawn a row at a time, so a drawing caught half way shows the new
// order above the row being drawn and the old below it: one bar of the last
// exchange can show twice and the other not at all.
inline bool ShowsBarsOf(const Chart& bars, Chart shown) {
    Chart sorted = bars;
    std::sort(sorted.begin(), sorted.end());
    std::sort(shown.begin(), shown.end());
    Chart extra;
    std::set_difference(shown.begin(), shown.end(), sorted.begin(), sorted.end(), std::back_inserter(extra));
    return shown.size() == bars.size() && extra.size() <= 1;
}

inline std::string Describe(const Chart& chart) {
    std::string text;
    for (const ChartBar& bar : chart) text += std::to_string(bar.len) + "/" + std::to_string(bar.colour) + " ";
    return text;
}

// The first row from `from` to `to` that is not empty, or 0.
inline int FirstNonEmptyRow(const PtyTerminal& term, int from, int to) {
    for (int row = from; row <= to; ++row)
        if (!term.RowText(row).empty()) return row;
    return 0;
}

// --- The program on its terminal ------------------------------------------------

// The seed whose first set needs the fewest exchanges (220) of the first
// 2^26 seeds: the shortest sort the tests can have, and the same every run.
inline constexpr const char* KnownSeed = "29783051";

// A terminal type with colours, a UTF-8 locale, SDL's audio driver (the
// dummy one unless told, the machine's own for std::nullopt) and the bars of
// KnownSeed.
inline LaunchOptions DemoOptions(std::optional<std::string> audio_driver = "dummy") {
    LaunchOptions options;
    options.args = {"--seed", KnownSeed};
    options.env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"SDL_AUDIODRIVER", std::move(audio_driver)}};
    return options;
}

// A build with the sanitizers takes SIGSEGV and SIGBUS for their reports,
// and the program then leaves them to them; told to leave them alone, they
// let the program's own handler give the terminal back.
inline std::vector<std::pair<std::string, std::optional<std::string>>> CrashSignalsToTheProgram() {
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        env.emplace_back(name, std::string(options && *options ? std::string(options) + ":" : "") +
                                   "handle_segv=0:handle_sigbus=0");
    }
    return env;
}

// Readies `options` for a program that crashes: no core file (the limit is
// this process's, and the program inherits it) and the crash signals left to
// the program.
inline AssertionResult ReadyForACrash(LaunchOptions& options) {
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) != 0)
        return AssertionFailure() << "getrlimit(RLIMIT_CORE): " << std::strerror(errno);
    core.rlim_cur = 0;
    if (setrlimit(RLIMIT_CORE, &core) != 0)
        return AssertionFailure() << "setrlimit(RLIMIT_CORE): " << std::strerror(errno);
    for (auto& entry : CrashSignalsToTheProgram()) options.env.push_back(std::move(entry));
    return AssertionSuccess();
}

// The program started on an 80x50 terminal, and the modes that terminal had
// before.
struct Demo {
    PtyTerminal term;
    termios before{};

    explicit Demo(const LaunchOptions& options = DemoOptions(), const Emulation& emulation = {})
        : term(80, 50, emulation), before(term.SlaveModes()) {
        term.Start(SORTDEMO_BINARY, options);
    }
};

// The terminal as the program must give it back: the normal screen, a
// visible cursor, the modes it found, and no title of the demo's.
inline AssertionResult TerminalGivenBack(const Demo& demo) {
    std::string wrong;
    if (demo.term.IsAltScreen()) wrong += "; still on the alternate screen";
    if (!demo.term.IsCursorVisible()) wrong += "; the cursor hidden";
    if (demo.term.IsRegionSet()) wrong += "; a scroll region left set";
    if (demo.term.Title() == "Sort Demo") wrong += "; the demo's title left on the window";
    if (demo.term.TitlesPushed() != 0) wrong += "; a title left on the title stack";
    if (const std::string modes = DiffModes(demo.before, demo.term.SlaveModes()); !modes.empty())
        wrong += "; modes changed: " + modes;
    if (wrong.empty()) return AssertionSuccess();
    return AssertionFailure() << "the terminal was not given back" << wrong << "; the screen:\n"
                              << demo.term.ScreenText();
}

// --- The program's process ------------------------------------------------------

// What follows the name of a field of /proc/<pid>/status ("VmRSS:", say) on
// its line.  A field that is not there (or a process that is gone) throws,
// so that a reading never passes for one that was not made.
inline std::string ProcStatusField(pid_t pid, const std::string& name) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    std::ifstream status(path);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return line.substr(name.size());
    throw std::runtime_error("no " + name + " in " + path);
}

// --- Waiting, with the screen in the failure ------------------------------------

inline double MsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Lets time pass with the program's output read meanwhile (and answered, as
// a terminal would); over early if the program ends.
inline void Wait(PtyTerminal& term, Millis time) {
    term.WaitFor([] { return false; }, time);
}

inline AssertionResult Eventually(PtyTerminal& term, const std::function<bool()>& done, const std::string& what,
                                  Millis timeout = Millis(5000)) {
    if (term.WaitFor(done, timeout)) return AssertionSuccess();
    return AssertionFailure() << "waited " << timeout.count() << " ms for " << what << "; the screen:\n"
                              << term.ScreenText();
}

inline AssertionResult RowReads(PtyTerminal& term, int row, const std::string& text, Millis timeout = Millis(5000)) {
    if (term.WaitForRow(row, text, timeout)) return AssertionSuccess();
    return AssertionFailure() << "row " << row << " reads '" << term.RowText(row) << "', expected '" << text
                              << "'; the screen:\n"
                              << term.ScreenText();
}

// Not a wait: the rows from `first` on as they stand.
inline AssertionResult RowsRead(const PtyTerminal& term, int first, const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = first + static_cast<int>(i);
        if (term.RowText(row) != rows[i])
            return AssertionFailure() << "row " << row << " reads '" << term.RowText(row) << "', expected '"
                                      << rows[i] << "'; the screen:\n"
                                      << term.ScreenText();
    }
    return AssertionSuccess();
}

inline AssertionResult ChartShown(PtyTerminal& term, Millis timeout = Millis(5000)) {
    return Eventually(term, [&] { return ReadChart(term).has_value(); }, "a complete chart on rows 1..45", timeout);
}

// A chart of `set` on rows 1..45, as ShowsBarsOf takes it.  A chart read
// while a write is still coming in can end in a row drawn only in part,
// which passes for a shorter bar: this waits for one that shows the set.
inline AssertionResult ChartOfSetShown(PtyTerminal& term, const Chart& set, Millis timeout = Millis(5000)) {
    if (term.WaitFor([&] { return ReadChart(term) && ShowsBarsOf(set, *ReadChart(term)); }, timeout))
        return AssertionSuccess();
    const auto shown = ReadChart(term);
    return AssertionFailure() << "waited " << timeout.count() << " ms for a chart of the set " << Describe(set)
                              << "\nshown: " << (shown ? Describe(*shown) : "no chart") << "\nthe screen:\n"
                              << term.ScreenText();
}

inline AssertionResult SortCompleted(PtyTerminal& term) { return RowReads(term, DoneRow, Done, SortTimeout); }

// The prompt on `row` with nothing typed after it, and the rows the line
// could have wrapped onto empty.
inline AssertionResult LineEmptied(PtyTerminal& term, int row, const std::string& prompt) {
    return Eventually(
        term, [&] { return term.RowText(row) == prompt && FirstNonEmptyRow(term, row + 1, row + 2) == 0; },
        "row " + std::to_string(row) + " to hold only '" + prompt + "'");
}

// The notice of a window too small, whole, and nothing else.
inline AssertionResult ShowsTooSmall(PtyTerminal& term, int cols, int rows, int needed = 24) {
    const std::vector<std::string> notice = TooSmallRows(cols, rows, needed);
    const int after = static_cast<int>(notice.size()) + 1;
    if (term.WaitFor([&] { return RowsRead(term, 1, notice) && FirstNonEmptyRow(term, after, rows) == 0; }))
        return AssertionSuccess();
    if (auto ok = RowsRead(term, 1, notice); !ok) return ok;
    const int row = FirstNonEmptyRow(term, after, rows);
    return AssertionFailure() << "row " << row << " reads '" << term.RowText(row) << "'; the screen:\n"
                              << term.ScreenText();
}

// Ends the program with 0 at the menu.
inline AssertionResult QuitAtMenu(PtyTerminal& term) {
    if (auto ok = RowReads(term, 16, MenuPrompt); !ok) return ok;
    term.Send("0\r");
    return AssertionSuccess();
}

// Turns sound on through choice 8 and waits for the menu to show it.
inline AssertionResult TurnSoundOn(PtyTerminal& term) {
    term.Send("8\r");
    if (auto ok = RowReads(term, 17, SoundPrompt); !ok) return ok;
    term.Send("y\r");
    if (auto ok = RowReads(term, 12, MenuRows("TRUE")[11]); !ok) return ok;
    return RowReads(term, 16, MenuPrompt);
}

// Sets the delay through choice 10 and waits for the menu to show it.
inline AssertionResult SetDelay(PtyTerminal& term, int delay) {
    if (auto ok = RowReads(term, 16, MenuPrompt); !ok) return ok;
    term.Send("10\r");
    if (auto ok = RowReads(term, 17, DelayPrompt); !ok) return ok;
    term.Send(std::to_string(delay) + "\r");
    if (auto ok = RowReads(term, 14, DelayRow(delay)); !ok) return ok;
    return RowReads(term, 16, MenuPrompt);
}

// Sets the delay, starts a Bubble Sort and waits for its first complete chart.
inline AssertionResult StartSort(PtyTerminal& term, int delay) {
    if (auto ok = SetDelay(term, delay); !ok) return ok;
    term.Send("1\r");
    return ChartShown(term);
}

}  // namespace sortdemo::e2e
