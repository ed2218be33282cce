// What it costs to show a Bubble Sort on a terminal, against the least it
// could cost and against the screen libraries a program could use.  The
// frames are those of `--seed 7`'s first Bubble Sort at 80x50, recorded
// once: the chart before the first exchange, then the chart after every
// exchange and the completion prompt.  Each writer is given every frame
// whole, after the first (drawn off the clock), and writes to a fresh 80x50
// pseudo-terminal of type xterm-256color that libvterm reads on a thread of
// its own:
//   - ours, the frame writer with xterm-256color's codes, as the terminal
//     console draws with them once the probe has seen them work (the scroll
//     region among them): with REP, and without it (a terminal that repeats
//     nothing, or no UTF-8 glyph);
//   - ncurses (ncursesw), S-Lang (SLsmg) and termbox 1.1, each told every
//     cell of every frame and asked to bring the terminal up to date.
// For each, per frame: the bytes the terminal received, the CPU time of the
// writer's thread while it was told the frame and wrote it, and the write
// calls it made; medians over 5 runs (or as many as the first argument
// says), the writers in a different order in each run.  Then the least
// bytes any stream of the entry's codes can take (bench/frame_limit.h),
// with REP and without, first checked on frames whose least is counted by
// hand; and the targets.  Exits 1 if a final screen is not the last frame
// or the limit finder misses its known cases.
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame_limit.h"
#include "bench/library_screens.h"
#include "console/cp437.h"
#include "console/frame_writer.h"
#include "tests/support/memory_console.h"
#include "console/terminal/terminfo.h"
#include "demo/bars.h"
#include "demo/sorts.h"
#include "tests/support/threaded_terminal.h"

namespace {

using sortdemo::Cell;
using sortdemo::CellScreen;
using sortdemo::Frame;
using sortdemo::ScreenColumns;
using sortdemo::ScreenRows;
using sortdemo::bench::FrameLimit;
using sortdemo::pty::ThreadedTerminal;

constexpr int DefaultRuns = 5;
constexpr std::chrono::milliseconds Quiet{50};

double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// This thread's bytes passed to write() and its write calls so far, from
// Linux's per-thread I/O accounting.
struct Io {
    std::uint64_t bytes = 0;
    std::uint64_t calls = 0;
};
Io ThreadIo() {
    std::ifstream io("/proc/thread-self/io");
    Io now;
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") now.bytes = value;
        if (key == "syscw:") now.calls = value;
    }
    return now;
}

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::perror("bench_frames: write");
            std::exit(2);
        }
        done += static_cast<std::size_t>(n);
    }
}

// The frames of the sort, as the demo draws them.
class Recorder final : public sortdemo::MemoryConsole {
public:
    Recorder() : MemoryConsole(7) {}
    void Refresh(const sortdemo::KeySet&) override { frames.push_back(Screen()); }
    std::vector<CellScreen> frames;
};

std::vector<CellScreen> SortFrames() {
    Recorder rec;
    rec.TakeScreen();
    rec.Type("\r");
    sortdemo::Demo demo{sortdemo::DemoState{}, rec};
    sortdemo::FillBars(demo);
    sortdemo::BubbleSort(demo);
    return rec.frames;
}

// --- The writers ----------------------------------------------------------

// Ours, with xterm-256color's codes as seen to work: everything, or all but
// REP.
class OurScreen final : public sortdemo::bench::LibraryScreen {
public:
    // In the terminal console's modes: a line feed is not made CR LF.
    OurScreen(int fd, bool repeat) : fd_(fd), writer_(Codes(fd, repeat)) {
        termios modes{};
        tcgetattr(fd, &modes);
        modes.c_oflag &= static_cast<tcflag_t>(~(ONLCR | OCRNL));
        tcsetattr(fd, TCSANOW, &modes);
    }
    void Show(const CellScreen& grid) override {
        out_.clear();
        writer_.Draw(grid, false, out_);
        if (!out_.empty()) WriteAll(fd_, out_);
    }

private:
    static sortdemo::ScreenCodes Codes(int fd, bool repeat) {
        sortdemo::terminal::TerminalSeen seen = sortdemo::terminal::TerminalSeen::Everything();
        if (!repeat) {
            seen.repeats_ascii = false;
            seen.repeats_glyph.fill(false);
        }
        return *sortdemo::terminal::LoadScreenCodes(fd, true, seen);
    }
    int fd_;
    sortdemo::FrameWriter writer_;
    std::string out_;
};

enum Writer { OursRep, OursNoRep, Ncurses, Slang, Termbox, WriterCount };
constexpr const char* Names[WriterCount] = {"ours, REP", "ours, no REP", "ncurses", "S-Lang", "termbox"};

std::unique_ptr<sortdemo::bench::LibraryScreen> Make(Writer w, int fd) {
    switch (w) {
        case OursRep: return std::make_unique<OurScreen>(fd, true);
        case OursNoRep: return std::make_unique<OurScreen>(fd, false);
        case Ncurses: return sortdemo::bench::NcursesScreen(fd);
        case Slang: return sortdemo::bench::SlangScreen(fd);
        default: return sortdemo::bench::TermboxScreen(fd);
    }
}

struct Figures {
    double bytes = 0;   // a frame, as the terminal received them
    double cpu_us = 0;  // a frame
    double writes = 0;  // a frame
    std::string wrong;  // where the final screen differs from the last frame
};

// Where the terminal differs from the frame in what can be seen: a cell's
// glyph, a glyph's colour, a cell's background (black).
std::string Problem(const ThreadedTerminal& pty, const CellScreen& frame) {
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int col = 1; col <= ScreenColumns; ++col) {
            const Cell& want = frame.At(col, row);
            const sortdemo::pty::CellInfo got = pty.Cell(col, row);
            const std::string glyph = sortdemo::Cp437GlyphUtf8(want.code);
            const bool colour_ok = glyph == " " || got.fg == sortdemo::PcToAnsiColour(want.colour);
            if (got.text != glyph || !colour_ok || (got.bg != 0 && got.bg != sortdemo::pty::DefaultColour))
                return "row " + std::to_string(row) + " column " + std::to_string(col) + ": '" + got.text + "' in " +
                       std::to_string(got.fg) + " on " + std::to_string(got.bg) + ", not '" + glyph + "'";
        }
    }
    return {};
}

Figures Run(Writer w, const std::vector<CellScreen>& frames) {
    ThreadedTerminal pty;
    Figures f;
    {
        auto screen = Make(w, pty.Slave());
        screen->Show(frames.front());
        pty.WaitUntilTakenIn(0, Quiet);
        const std::uint64_t consumed = pty.Consumed();
        const Io before = ThreadIo();
        double cpu = 0;
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const double start = ThreadCpuNs();
            screen->Show(frames[i]);
            cpu += ThreadCpuNs() - start;
        }
        const Io after = ThreadIo();
        const double n = static_cast<double>(frames.size() - 1);
        pty.WaitUntilTakenIn(consumed + (after.bytes - before.bytes), Quiet);
        f.bytes = static_cast<double>(pty.Consumed() - consumed) / n;
        f.cpu_us = cpu / 1e3 / n;
        f.writes = static_cast<double>(after.calls - before.calls) / n;
        f.wrong = Problem(pty, frames.back());
    }
    return f;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char* Verdict(bool met) { return met ? "pass" : "MISS"; }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    std::setlocale(LC_ALL, "");

    const bool limit_ok = sortdemo::bench::LimitKnownCases();
    const std::vector<CellScreen> frames = SortFrames();
    const double n = static_cast<double>(frames.size() - 1);
    double limit[2] = {};
    for (const bool repeat : {true, false}) {
        FrameLimit finder(repeat, frames.front().Cells());
        for (std::size_t i = 1; i < frames.size(); ++i) finder.Next(frames[i].Cells());
        limit[repeat ? 0 : 1] = static_cast<double>(finder.Bytes()) / n;
    }

    std::vector<Figures> figures[WriterCount];
    int wrong = 0;
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < WriterCount; ++k) {
            const auto w = static_cast<Writer>((run + k) % WriterCount);
            Figures f = Run(w, frames);
            if (!f.wrong.empty()) {
                std::printf("final screen of %s, run %d, is not the last frame: %s\n", Names[w], run + 1, f.wrong.c_str());
                ++wrong;
            }
            figures[w].push_back(std::move(f));
        }
    }
    const auto median = [&](Writer w, double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : figures[w]) v.push_back(f.*field);
        return Median(v);
    };
    // Ratios within each run, where the machine was the same for all.
    const auto ratio = [&](Writer a, Writer b, double Figures::*field) {
        std::vector<double> v;
        for (int run = 0; run < runs; ++run) v.push_back(figures[a][run].*field / figures[b][run].*field);
        return Median(v);
    };

    std::printf("\nBubble Sort of --seed 7 at 80x50, xterm-256color: %zu frames after the first; medians of %d runs\n",
                frames.size() - 1, runs);
    std::printf("%-14s %12s %14s %13s\n", "a frame", "bytes", "CPU us", "writes");
    for (int w = 0; w < WriterCount; ++w)
        std::printf("%-14s %12.1f %14.2f %13.2f\n", Names[w], median(static_cast<Writer>(w), &Figures::bytes),
                    median(static_cast<Writer>(w), &Figures::cpu_us), median(static_cast<Writer>(w), &Figures::writes));
    std::printf("%-14s %12.1f\n%-14s %12.1f\n", "limit, REP", limit[0], "limit, no REP", limit[1]);

    std::printf("\nagainst ours (median of the ratios within each run)\n");
    std::printf("%-14s %12s %14s %13s %12s %14s\n", "", "bytes/REP", "CPU/REP", "writes/REP", "bytes/no REP",
                "CPU/no REP");
    bool libraries_behind = true;
    for (Writer w : {Ncurses, Slang, Termbox}) {
        const double b_rep = ratio(w, OursRep, &Figures::bytes), c_rep = ratio(w, OursRep, &Figures::cpu_us);
        const double b_no = ratio(w, OursNoRep, &Figures::bytes), c_no = ratio(w, OursNoRep, &Figures::cpu_us);
        libraries_behind = libraries_behind && b_rep > 1 && c_rep > 1 && b_no > 1 && c_no > 1;
        std::printf("%-14s %11.2fx %13.2fx %12.2fx %11.2fx %13.2fx\n", Names[w], b_rep, c_rep,
                    ratio(w, OursRep, &Figures::writes), b_no, c_no);
    }
    std::printf("\nfinal screens (every cell's glyph, every glyph's colour, black behind): %s\n",
                wrong == 0 ? "all show the last frame" : "MISMATCH (see above)");

    const double rep_vs_limit = median(OursRep, &Figures::bytes) / limit[0];
    const double no_rep_vs_limit = median(OursNoRep, &Figures::bytes) / limit[1];
    std::printf("\ntargets\n");
    std::printf("  ours with REP <= 1.10x the limit with REP        %6.2fx  %s\n", rep_vs_limit,
                Verdict(rep_vs_limit <= 1.10));
    std::printf("  ours without REP <= 1.10x the limit without      %6.2fx  %s\n", no_rep_vs_limit,
                Verdict(no_rep_vs_limit <= 1.10));
    std::printf("  fewer bytes and less CPU than every library      %s\n", Verdict(libraries_behind));
    return wrong == 0 && limit_ok ? 0 : 1;
}
