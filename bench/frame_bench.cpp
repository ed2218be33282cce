// What it costs to show a Bubble Sort on a terminal.  The worst case for 45
// bars (lengths 45 down to 1: 990 exchanges, 991 charts), sound off, no
// delay, run on three consoles, each writing to a fresh 80x50 pseudo-terminal
// that libvterm reads on a thread of its own:
//   - the terminal console, as the program uses it;
//   - a full repaint: every row of every chart sent as it is drawn (cursor
//     move, colour, 72 blanks, the bar's glyphs);
//   - a minimal writer: the frame writer the consoles share, given only
//     cursor addressing, CR and colours: it keeps the chart it sent last and
//     sends only the cells that changed, with a cursor move or a colour
//     change only where the terminal is not already there, but neither
//     erases nor repeats, and sends a blank again when its colour changes.
// All three run the same sort on the same bars, so they are handed the same
// sequence of charts, and all three show it on black.  For each, per chart:
// the bytes the terminal received, the CPU time of the program's thread, and
// the wall time from the first chart until the emulator has taken in the
// last; medians over 7 runs (or as many as the first argument says), then
// the targets.  Exits 1 if a final screen is not the sorted chart.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cell_screen.h"
#include "console/frame_writer.h"
#include "tests/support/memory_console.h"
#include "console/terminal/terminal_console.h"
#include "demo/demo_state.h"
#include "demo/sorts.h"
#include "tests/support/threaded_terminal.h"

namespace {

using sortdemo::BarCount;
using sortdemo::Cell;
using sortdemo::CellScreen;
using sortdemo::pty::CellInfo;
using sortdemo::pty::ThreadedTerminal;
using Clock = ThreadedTerminal::Clock;

constexpr int DefaultRuns = 7;
// Silence that marks the end of a writer's output once the bytes it wrote
// have all arrived (the line discipline may add some).
constexpr std::chrono::milliseconds Quiet{50};

// --- Bytes for the terminal ---------------------------------------------------

// Every cell on black, as the terminal console shows a PC text screen
// whatever the terminal's own colours: the background, then the screen
// cleared in it, sent once with a writer's first chart.
constexpr std::string_view BlackBackground = "\x1b[40m\x1b[2J";
constexpr int Black = 0;

struct Escapes {
    std::array<std::string, 16> foreground;  // xterm-256color's setaf, 16 colours
    std::array<std::string, 256> glyph;      // UTF-8 for each code page 437 byte
};

const Escapes& Table() {
    static const Escapes table = [] {
        Escapes t;
        for (int c = 0; c < 16; ++c) {
            const int index = sortdemo::PcToAnsiColour(c);
            t.foreground[static_cast<std::size_t>(c)] =
                "\x1b[" + std::to_string(index < 8 ? 30 + index : 90 + index - 8) + "m";
        }
        for (int code = 0; code < 256; ++code)
            t.glyph[static_cast<std::size_t>(code)] = sortdemo::Cp437GlyphUtf8(static_cast<unsigned char>(code));
        return t;
    }();
    return table;
}

void AppendNumber(std::string& out, int n) {
    if (n >= 10) AppendNumber(out, n / 10);
    out += static_cast<char>('0' + n % 10);
}

void AppendCursorMove(std::string& out, int col, int row) {
    out += "\x1b[";
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, col);
    out += 'H';
}

void WriteAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::perror("bench_frames: write");
            std::exit(2);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

// --- Measuring ----------------------------------------------------------------

double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Bytes this thread has passed to write() and its kind so far, from Linux's
// per-thread I/O accounting; nothing where there is none.
std::optional<std::uint64_t> ThreadBytesWritten() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return std::nullopt;
}

struct Figures {
    double bytes = 0;    // per chart, as the terminal received them
    double cpu_us = 0;   // per chart, the program's thread
    double wall_us = 0;  // per chart, until the emulator had taken in the last
    int charts = 0;
    std::vector<CellInfo> screen;  // rows 1..BarCount once the last chart was in
};

// Times one console's run of the sort, from its first chart to the moment
// the emulator has taken in everything sent up to its last.  Every call
// comes from the thread that runs the sort.
class RunMeter {
public:
    RunMeter(ThreadedTerminal& pty, int charts) : pty_(pty), last_chart_(charts), written_before_(WrittenSoFar()) {}

    // Keys to type at the terminal's keyboard once the last chart is in,
    // for what the program reads next, as a user answers the prompt once it
    // shows.
    void TypeAfterLastChart(std::string keys) { keys_after_ = std::move(keys); }

    // Right before the sort: lets the terminal take in what setting up sent.
    void Begin() {
        pty_.WaitUntilTakenIn(WrittenSoFar() - written_before_, Quiet);
        bytes_before_ = pty_.Consumed();
        wall_before_ = Clock::now();
        cpu_before_ = ThreadCpuNs();
    }

    // After each chart has been handed to the terminal.  At the last, stops
    // the clocks and waits, off the clock, until the terminal has it all.
    void ChartSent() {
        if (++charts_ != last_chart_) return;
        const double cpu_after = ThreadCpuNs();
        const Clock::time_point taken_in = pty_.WaitUntilTakenIn(WrittenSoFar() - written_before_, Quiet);
        const double charts = charts_;
        figures_.charts = charts_;
        figures_.bytes = static_cast<double>(pty_.Consumed() - bytes_before_) / charts;
        figures_.cpu_us = (cpu_after - cpu_before_) / 1e3 / charts;
        figures_.wall_us = std::chrono::duration<double, std::micro>(taken_in - wall_before_).count() / charts;
        for (int row = 1; row <= BarCount; ++row)
            for (int col = 1; col <= CellScreen::Columns; ++col) figures_.screen.push_back(pty_.Cell(col, row));
        pty_.Type(keys_after_);
    }

    // The figures, or charts == 0 if the run drew fewer charts than expected.
    Figures Result() const {
        Figures f = figures_;
        if (charts_ != last_chart_) f.charts = charts_;
        return f;
    }

private:
    static std::uint64_t WrittenSoFar() { return ThreadBytesWritten().value_or(0); }

    ThreadedTerminal& pty_;
    int last_chart_;
    int charts_ = 0;
    std::uint64_t written_before_;
    std::uint64_t bytes_before_ = 0;
    Clock::time_point wall_before_;
    double cpu_before_ = 0;
    std::string keys_after_;
    Figures figures_;
};

// --- The three consoles -------------------------------------------------------

class MeteredTerminalConsole final : public sortdemo::TerminalConsole {
public:
    MeteredTerminalConsole(int fd, RunMeter& meter) : TerminalConsole(fd, fd), meter_(meter) {}
    void Refresh(const sortdemo::KeySet& watched) override {
        TerminalConsole::Refresh(watched);
        meter_.ChartSent();
    }

private:
    RunMeter& meter_;
};

// Sends everything as it is drawn: a colour change at every SetForeground,
// each glyph as it is written, and a cursor move before a glyph that does
// not follow the one before (a carriage return back to column 1).  The
// output of one chart goes out in one write when the chart is complete.
class FullRepaintConsole final : public sortdemo::MemoryConsole {
public:
    FullRepaintConsole(int fd, RunMeter& meter) : fd_(fd), meter_(meter), out_(BlackBackground) {}

    void SetForeground(int colour) override {
        MemoryConsole::SetForeground(colour);
        out_ += table_.foreground[static_cast<std::size_t>(colour & 15)];
    }
    void WriteText(std::string_view cp437) override {
        for (char c : cp437) WriteCell(static_cast<unsigned char>(c));
    }
    void WriteCell(unsigned char code) override {
        const int col = CursorColumn();
        const int row = CursorRow();
        if (row != term_row_ || col != term_col_) {
            if (row == term_row_ && col == 1)
                out_ += '\r';
            else
                AppendCursorMove(out_, col, row);
        }
        out_ += table_.glyph[code];
        MemoryConsole::WriteCell(code);
        // After the last column the terminal waits to wrap; a move is surer.
        term_row_ = col == CellScreen::Columns ? 0 : row;
        term_col_ = col + 1;
    }
    void Refresh(const sortdemo::KeySet&) override {
        WriteAll(fd_, out_);
        out_.clear();
        meter_.ChartSent();
    }

private:
    int fd_;
    RunMeter& meter_;
    const Escapes& table_ = Table();
    std::string out_;
    int term_col_ = 0;  // where the terminal's cursor is; row 0 when unknown
    int term_row_ = 0;
};

// The shared frame writer with only cursor addressing, CR and colours on
// black: nothing that saves bytes beyond leaving out the cells that have
// not changed.  One write per chart.
sortdemo::ScreenCodes MinimalCodes() {
    sortdemo::ScreenCodes codes = sortdemo::Ecma48Codes("\x1b[0;40;37m", Table().foreground);
    codes.blanks_alike = false;
    codes.erase_line.clear();
    for (auto* table : {&codes.repeat, &codes.erase_cells, &codes.column, &codes.forward, &codes.backward})
        for (std::string& code : *table) code.clear();
    return codes;
}

class MinimalConsole final : public sortdemo::MemoryConsole {
public:
    MinimalConsole(int fd, RunMeter& meter) : fd_(fd), meter_(meter), writer_(MinimalCodes()) {}

    void Refresh(const sortdemo::KeySet&) override {
        out_.clear();
        writer_.Draw(Screen(), false, out_);
        if (!out_.empty()) WriteAll(fd_, out_);
        meter_.ChartSent();
    }

private:
    int fd_;
    RunMeter& meter_;
    sortdemo::FrameWriter writer_;
    std::string out_;
};

// Counts the charts and sends nothing: what the sort and its drawing into
// the grid cost by themselves.
class ChartCounter final : public sortdemo::MemoryConsole {
public:
    void Refresh(const sortdemo::KeySet&) override { ++charts_; }
    int Charts() const { return charts_; }

private:
    int charts_ = 0;
};

// --- Runs ---------------------------------------------------------------------

enum Writer { Terminal, Repaint, Minimal, WriterCount };
constexpr const char* WriterNames[WriterCount] = {"terminal console", "full repaint", "minimal writer"};

sortdemo::BarSet WorstCase() {
    sortdemo::BarSet bars;
    for (int i = 1; i <= BarCount; ++i)
        bars[i] = sortdemo::Bar{static_cast<std::int16_t>(BarCount + 1 - i),
                                static_cast<std::int16_t>((i - 1) % sortdemo::BarColorCount + 1)};
    return bars;
}

template <typename MemoryWriter>
Figures RunMemoryWriter(const sortdemo::BarSet& bars, int charts) {
    ThreadedTerminal pty;
    RunMeter meter(pty, charts);
    MemoryWriter con(pty.Slave(), meter);
    con.TakeScreen();
    con.Type("\r");  // for the completion prompt
    sortdemo::Demo demo{sortdemo::DemoState{}, con};
    demo.State.Bars = bars;
    meter.Begin();
    sortdemo::BubbleSort(demo);
    return meter.Result();
}

Figures RunTerminalConsole(const sortdemo::BarSet& bars, int charts) {
    ThreadedTerminal pty;
    RunMeter meter(pty, charts);
    {
        MeteredTerminalConsole con(pty.Slave(), meter);
        con.TakeScreen();
        meter.TypeAfterLastChart("\r");  // for the completion prompt
        sortdemo::Demo demo{sortdemo::DemoState{}, con};
        demo.State.Bars = bars;
        meter.Begin();
        sortdemo::BubbleSort(demo);
        con.GiveScreenBack();
    }
    return meter.Result();
}

Figures Run(Writer writer, const sortdemo::BarSet& bars, int charts) {
    switch (writer) {
        case Terminal: return RunTerminalConsole(bars, charts);
        case Repaint: return RunMemoryWriter<FullRepaintConsole>(bars, charts);
        default: return RunMemoryWriter<MinimalConsole>(bars, charts);
    }
}

// Where a terminal's rows 1..BarCount differ from the grid's in what can be
// seen: the text of every cell, the colour of every glyph (a blank's
// foreground does not show) and the background of every cell, black.  Empty
// when they agree.
std::string ScreenProblem(const std::vector<CellInfo>& shown, const CellScreen& chart) {
    if (shown.size() != static_cast<std::size_t>(BarCount * CellScreen::Columns)) return "no final screen";
    for (int row = 1; row <= BarCount; ++row) {
        for (int col = 1; col <= CellScreen::Columns; ++col) {
            const CellInfo& got = shown[static_cast<std::size_t>((row - 1) * CellScreen::Columns + col - 1)];
            const Cell& want = chart.At(col, row);
            const std::string& want_text = Table().glyph[want.code];
            const bool bad_text = got.text != want_text;
            const bool bad_colour = want_text != " " && got.fg != sortdemo::PcToAnsiColour(want.colour);
            const bool bad_background = got.bg != Black;
            if (bad_text || bad_colour || bad_background) {
                char text[160];
                std::snprintf(text, sizeof text, "row %d column %d: '%s' in %d on %d, want '%s' in %d", row, col,
                              got.text.c_str(), got.fg, got.bg, want_text.c_str(), sortdemo::PcToAnsiColour(want.colour));
                return text;
            }
        }
    }
    return {};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char* Verdict(bool met) { return met ? "pass" : "MISS"; }

}  // namespace

int main(int argc, char** argv) {
    // The number of runs; fewer for a run under a profiler.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    // The console's terminal: its type and a UTF-8 locale for the glyphs,
    // and the size from the pty rather than from the environment.
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");

    const sortdemo::BarSet bars = WorstCase();

    // The sort alone: how many charts it draws, the sorted chart, and what
    // it costs per chart without sending anything.
    int charts = 0;
    CellScreen sorted_chart;
    const auto sort_alone_us = [&] {
        ChartCounter counter;
        counter.Type("\r");
        sortdemo::Demo demo{sortdemo::DemoState{}, counter};
        demo.State.Bars = bars;
        const double before = ThreadCpuNs();
        sortdemo::BubbleSort(demo);
        const double after = ThreadCpuNs();
        charts = counter.Charts();
        sorted_chart = counter.Screen();
        return (after - before) / 1e3 / charts;
    };
    std::vector<double> alone_us{sort_alone_us()};

    {
        ThreadedTerminal probe;
        std::string problem;
        if (!sortdemo::TerminalConsole::CanRun(problem, probe.Slave(), probe.Slave())) {
            std::fprintf(stderr, "bench_frames: %s\n", problem.c_str());
            return 2;
        }
    }
    if (!ThreadBytesWritten())
        std::printf("(no per-thread I/O accounting here: the end of each run is found by %lld ms of silence)\n",
                    static_cast<long long>(Quiet.count()));

    std::vector<Figures> figures[WriterCount];
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        // Measured in every run, next to the writers, on the same machine.
        if (run > 0) alone_us.push_back(sort_alone_us());
        // A different writer first in each run, so that none always runs on
        // a machine warmed up by the others.
        for (int k = 0; k < WriterCount; ++k) {
            const auto writer = static_cast<Writer>((run + k) % WriterCount);
            Figures f = Run(writer, bars, charts);
            if (f.charts != charts) {
                std::fprintf(stderr, "bench_frames: the %s drew %d charts, not %d\n", WriterNames[writer], f.charts,
                             charts);
                return 1;
            }
            const std::string problem = ScreenProblem(f.screen, sorted_chart);
            if (!problem.empty()) {
                std::printf("final screen of the %s, run %d, is not the sorted chart: %s\n", WriterNames[writer],
                            run + 1, problem.c_str());
                ++failures;
            }
            figures[writer].push_back(std::move(f));
        }
    }

    const auto median_of = [&](Writer w, double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : figures[w]) v.push_back(f.*field);
        return Median(v);
    };
    // Ratios within each run, where the machine was the same for all three.
    const auto ratio_of = [&](Writer a, Writer b, double Figures::*field) {
        std::vector<double> v;
        for (int run = 0; run < runs; ++run) v.push_back(figures[a][run].*field / figures[b][run].*field);
        return Median(v);
    };

    std::printf("Bubble Sort, %d bars in descending order: %d charts per run; sound off, no delay;\n", BarCount,
                charts);
    std::printf("80x50 pty read by libvterm; medians of %d runs, per chart\n\n", runs);
    std::printf("%-18s %12s %14s %15s\n", "", "bytes/chart", "CPU us/chart", "wall us/chart");
    for (int w = 0; w < WriterCount; ++w) {
        const auto writer = static_cast<Writer>(w);
        std::printf("%-18s %12.1f %14.2f %15.2f\n", WriterNames[w], median_of(writer, &Figures::bytes),
                    median_of(writer, &Figures::cpu_us), median_of(writer, &Figures::wall_us));
    }
    std::printf("%-18s %12s %14.2f %15s   (the sort and its drawing into the grid, nothing sent)\n", "sort alone", "-",
                Median(alone_us), "-");

    std::printf("\nagainst the minimal writer (median of the ratios within each run)\n");
    std::printf("%-18s %12s %14s %15s\n", "", "bytes", "CPU", "wall");
    for (Writer w : {Terminal, Repaint}) {
        std::printf("%-18s %11.2fx %13.2fx %14.2fx\n", WriterNames[w], ratio_of(w, Minimal, &Figures::bytes),
                    ratio_of(w, Minimal, &Figures::cpu_us), ratio_of(w, Minimal, &Figures::wall_us));
    }
    // The same CPU less the sort's own share, run by run: what the output
    // itself costs.  A difference of small figures, so it varies more.
    const auto output_ratio = [&](Writer w) {
        std::vector<double> v;
        for (int run = 0; run < runs; ++run)
            v.push_back((figures[w][run].cpu_us - alone_us[run]) / (figures[Minimal][run].cpu_us - alone_us[run]));
        return Median(v);
    };
    std::printf("%-18s %12s %13.2fx   (CPU less the sort alone: the output itself)\n", WriterNames[Terminal], "",
                output_ratio(Terminal));
    std::printf("%-18s %12s %13.2fx\n", WriterNames[Repaint], "", output_ratio(Repaint));

    std::printf("\nfinal screens, rows 1-%d (text of every cell, colour of every glyph): %s\n", BarCount,
                failures == 0 ? "all three show the sorted chart" : "MISMATCH (see above)");

    const double bytes_vs_minimal = ratio_of(Terminal, Minimal, &Figures::bytes);
    const double repaint_vs_console = ratio_of(Repaint, Terminal, &Figures::bytes);
    const double cpu_vs_minimal = ratio_of(Terminal, Minimal, &Figures::cpu_us);
    std::printf("\ntargets\n");
    std::printf("  console bytes <= 0.85x the minimal writer's   %6.2fx  %s\n", bytes_vs_minimal,
                Verdict(bytes_vs_minimal <= 0.85));
    std::printf("  console bytes >= 20x fewer than full repaint  %6.2fx  %s\n", repaint_vs_console,
                Verdict(repaint_vs_console >= 20));
    std::printf("  console CPU <= 1.3x the minimal writer's      %6.2fx  %s\n", cpu_vs_minimal,
                Verdict(cpu_vs_minimal <= 1.3));
    return failures == 0 ? 0 : 1;
}
