// How closely the console's pauses keep time, on the terminal console in
// its full-screen mode on an 80x50 pty that libvterm reads.  For d = 1, 5
// and 25 ms: 45 PauseMs(d) in a row, their wall time against 45 x d as a
// ratio, over repetitions worth about two seconds (at least 9), the median
// and the worst; the target is within 1%.  Then the same for a chart drawn with a delay of d, as the
// sorts draw it (each row written, then PauseMs(d), which shows it), where
// the drawing between the pauses adds to the time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/terminal/terminal_console.h"
#include "demo/bars.h"
#include "demo/demo_state.h"
#include "tests/support/threaded_terminal.h"

namespace {

using Clock = sortdemo::pty::ThreadedTerminal::Clock;

// At least this many repetitions of each, and more for short delays, so
// that every delay gets about two seconds.
constexpr int MinRepetitions = 9;
constexpr double SecondsPerDelay = 2.0;
constexpr int Delays[] = {1, 5, 25};
constexpr double Tolerance = 0.01;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");

    sortdemo::pty::ThreadedTerminal pty;
    std::string problem;
    if (!sortdemo::TerminalConsole::CanRun(problem, pty.Slave(), pty.Slave())) {
        std::fprintf(stderr, "bench_pauses: %s\n", problem.c_str());
        return 2;
    }

    struct Figures {
        int delay;
        int repetitions;
        double median, worst;
    };
    // The ratio of each repetition's time to BarCount x delay; the median,
    // and the one farthest from 1.
    const auto measure = [](int delay, const auto& repetition) {
        const int repetitions =
            std::max(MinRepetitions, static_cast<int>(SecondsPerDelay * 1000 / (sortdemo::BarCount * delay)));
        std::vector<double> ratios;
        for (int rep = 0; rep < repetitions; ++rep) {
            const double took_ms = repetition();
            ratios.push_back(took_ms / (sortdemo::BarCount * delay));
        }
        const double worst = *std::max_element(ratios.begin(), ratios.end(), [](double a, double b) {
            return std::fabs(a - 1) < std::fabs(b - 1);
        });
        return Figures{delay, repetitions, Median(ratios), worst};
    };
    const auto elapsed_ms = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    std::vector<Figures> pauses;
    std::vector<Figures> charts;
    {
        sortdemo::TerminalConsole con(pty.Slave(), pty.Slave());
        con.TakeScreen();
        // The first showing of the screen is not part of any pause.
        con.Refresh(sortdemo::KeySet());
        sortdemo::Demo demo{sortdemo::DemoState{}, con};
        for (int delay : Delays) {
            pauses.push_back(measure(delay, [&] {
                const Clock::time_point start = Clock::now();
                for (int i = 0; i < sortdemo::BarCount; ++i) con.PauseMs(delay, sortdemo::KeySet());
                return elapsed_ms(start);
            }));
        }
        for (int delay : Delays) {
            demo.State.DelayMs = static_cast<std::int16_t>(delay);
            charts.push_back(measure(delay, [&] {
                // New bars each time, so that every row has something to show.
                sortdemo::FillBars(demo);
                const Clock::time_point start = Clock::now();
                sortdemo::DrawBars(demo);
                return elapsed_ms(start);
            }));
        }
        con.GiveScreenBack();
    }

    const auto verdict = [](double ratio) { return std::fabs(ratio - 1) <= Tolerance ? "pass" : "MISS"; };
    std::printf("terminal console, full-screen, 80x50 pty; measured total / (%d x d) over n repetitions\n\n",
                sortdemo::BarCount);
    std::printf("%d x PauseMs(d) in a row; target within %.0f%%\n", sortdemo::BarCount, Tolerance * 100);
    std::printf("%6s %10s %4s %10s %10s   %s\n", "d ms", "total ms", "n", "median", "worst",
                "target (median, worst)");
    for (const Figures& f : pauses)
        std::printf("%6d %10d %4d %10.4f %10.4f   %s, %s\n", f.delay, sortdemo::BarCount * f.delay, f.repetitions,
                    f.median, f.worst, verdict(f.median), verdict(f.worst));
    std::printf("\na chart drawn with a delay of d (a row, then PauseMs(d), %d times); no target\n",
                sortdemo::BarCount);
    std::printf("%6s %10s %4s %10s %10s\n", "d ms", "total ms", "n", "median", "worst");
    for (const Figures& f : charts)
        std::printf("%6d %10d %4d %10.4f %10.4f\n", f.delay, sortdemo::BarCount * f.delay, f.repetitions, f.median,
                    f.worst);
    return 0;
}
