// The player of the sort controls' tests: a sort run on the in-memory
// console with keys typed at set times, and what its screen and run showed
// each time it waited paused; with the facts of known bar sets to hold it
// against.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "demo/bars.h"
#include "demo/chart.h"
#include "demo/sort_pause.h"
#include "demo/sort_settings.h"
#include "demo/sorts.h"
#include "test_support.h"

namespace sortdemo::testing {

using SortProc = bool (*)(Demo&);

// What the screen and the run showed each time a paused sort waited for a
// key.
struct PausedView {
    std::vector<Bar> chart;
    std::string counts_row, paused_row, delay_row;
    std::vector<std::pair<int, int>> marks;  // (column, row) of every mark
    SortPoint at;
    int delay = 0;
    bool clock_held = false;
    std::int64_t now_ms = 0;
    std::size_t charts = 0;  // drawings so far
    std::string announced;
    std::vector<int> mark_colours;  // of every mark, as in marks
    int cursor_col = 0, cursor_row = 0, pen = 0;
};

class PauseWatcher : public ChartRecorder {
public:
    Key ReadKeyOf(const KeySet& keys) override {
        PausedView view{ChartOnScreen(*this), Row(CountsRow), Row(PausedRow), Row(DelayRow), Marks(),
                        state->Run.At, state->DelayMs, ClockHeld(), NowMs(), charts.size(),
                        Announcements().empty() ? "" : Announcements().back(), {}, CursorColumn(), CursorRow(),
                        Foreground()};
        for (const auto& [col, row] : view.marks) view.mark_colours.push_back(ColourAt(col, row));
        views.push_back(view);
        return ChartRecorder::ReadKeyOf(keys);
    }
    std::vector<std::pair<int, int>> Marks() const {
        std::vector<std::pair<int, int>> marks;
        for (int row = 1; row <= Rows; ++row)
            for (int col = 1; col <= Columns; ++col)
                if (Screen().At(col, row).code == CompareMark) marks.emplace_back(col, row);
        return marks;
    }

    const DemoState* state = nullptr;
    std::vector<PausedView> views;
};

struct Setting {
    bool sound = false;
    int delay = 0;
};

// Keys typed at a time on the fake clock; -1 typed before the sort.
struct Typed {
    std::int64_t at;
    std::string keys;
};

struct Played {
    bool finished = false;
    std::vector<std::vector<Bar>> charts;
    std::vector<MemoryConsole::Tone> tones;
    std::vector<PausedView> views;
    DemoState state;
    std::string prompt_row, counts_row;
    std::vector<std::pair<int, int>> marks_left;
    bool clock_held = false;
    std::size_t keys_left = 0;
    int drops = 0;  // DropQueuedOutput calls
    std::vector<std::string> announced;
};

inline Played Play(SortProc sort, const BarSet& bars, Setting setting, const std::vector<Typed>& keys,
            bool show_counts = false) {
    PauseWatcher con;
    Demo demo{DemoState{}, con, &con};
    con.state = &demo.State;
    demo.State.Bars = bars;
    demo.State.SoundOn = setting.sound;
    demo.State.DelayMs = static_cast<std::int16_t>(setting.delay);
    demo.State.ShowCounts = show_counts;
    for (const Typed& t : keys) {
        if (t.at < 0) con.Type(t.keys);
        else con.TypeAt(t.at, t.keys);
    }
    Played out;
    out.finished = sort(demo);
    out.charts = con.charts;
    out.tones = con.Tones();
    out.views = con.views;
    out.state = demo.State;
    out.prompt_row = con.Row(47);
    out.counts_row = con.Row(CountsRow);
    out.marks_left = con.Marks();
    out.clock_held = con.ClockHeld();
    out.keys_left = con.KeysLeft();
    out.drops = con.Drops();
    out.announced = con.Announcements();
    return out;
}

// The charts without the repeats that pausing and stepping draw.
inline std::vector<std::vector<Bar>> Distinct(std::vector<std::vector<Bar>> charts) {
    charts.erase(std::unique(charts.begin(), charts.end()), charts.end());
    return charts;
}

// Where the run stood after each exchange, the start first, as a run left
// alone makes them.
inline std::vector<SortPoint> Points(SortMethod method, BarSet bars) {
    SortRun run;
    StartRun(run, method);
    std::vector<SortPoint> points{run.At};
    while (const int pair = NextExchange(run, bars)) {
        std::swap(bars[pair], bars[pair + 1]);
        points.push_back(run.At);
    }
    return points;
}

// The passes Bubble Sort needs: each pass moves every bar up by at most one
// row past a longer one, so as many passes with exchanges as the most
// longer bars any bar has above it, and one pass more to find nothing.
inline int BubblePasses(const BarSet& bars) {
    int most = 0;
    for (int i = 1; i <= BarCount; ++i) {
        int above = 0;
        for (int j = 1; j < i; ++j) above += bars[j].Len > bars[i].Len;
        most = std::max(most, above);
    }
    return most + 1;
}

inline constexpr char PausedLine[] = "Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.";

// The counts line (row 48) and the delay line (row 50) as a sort shows them.
inline std::string CountsLine(int pass, long comparisons, long exchanges) {
    return "Pass " + std::to_string(pass) + "   Comparisons " + std::to_string(comparisons) + "   Exchanges " +
           std::to_string(exchanges);
}
inline std::string DelayLine(int delay) { return "Delay per row: " + std::to_string(delay) + " ms"; }

struct Method {
    const char* name;
    SortProc sort;
    SortMethod method;
};
inline const Method Methods[] = {{"Bubble Sort", BubbleSort, SortMethod::Bubble},
                          {"Brute Force Bubble", BruteForceBubble, SortMethod::BruteForce}};

}  // namespace sortdemo::testing
