#include "demo/sort_pause.h"

#include <algorithm>
#include <string>

#include "demo/chart.h"
#include "demo/sort_screen.h"
#include "demo/sort_settings.h"

namespace sortdemo {

namespace {

std::string PausedWords(const DemoState& s) {
    const SortPoint& at = s.Run.At;
    const std::string pass = "Paused in pass " + std::to_string(at.Counts.Pass);
    if (at.LastCompared == 0) return pass + ", before the first comparison.";
    const int a = at.LastCompared;
    return pass + ". Bars " + std::to_string(a) + " and " + std::to_string(a + 1) + " were compared last: " +
           std::to_string(s.Bars[a].Len) + " and " + std::to_string(s.Bars[a + 1].Len) + " cells long.";
}

// What a paused sort shows besides its chart, drawn afresh after every key.
void ShowPaused(Demo& demo) {
    Console& con = demo.Con;
    demo.State.Run.Paused = true;
    DrawMarks(demo, CompareMark);
    ShowCounts(demo);
    WriteLine(con, PausedRow, "Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.");
    // As it is used: a delay below 0 is none.
    WriteLine(con, DelayRow, "Delay per row: " + std::to_string(std::max<int>(demo.State.DelayMs, 0)) + " ms");
    ShowSortRows(demo);
}

void HidePaused(Demo& demo) {
    demo.State.Run.Paused = false;
    DrawMarks(demo, ' ');
    WriteLine(demo.Con, PausedRow, "");
    WriteLine(demo.Con, DelayRow, "");
    ShowSortRows(demo);
}

// A step's exchange, with its tone, and its chart, drawn at once.  The tone
// sounds its 60 ms, cut short by the next control key.
void Step(Demo& demo, int pair) {
    ShowCounts(demo);
    const int hz = ExchangeBars(demo, pair, pair + 1);
    if (demo.State.SoundOn) {
        demo.Con.ToneOn(hz);
        demo.Con.PauseMs(ToneMs, SortKeys());
        demo.Con.ToneOff();
    }
}

// The next exchange, or none when the sort has none left: then the chart is
// whole, and the sort ends.  Returns whether there was one.
bool StepOn(Demo& demo) {
    const int pair = NextExchange(demo.State.Run, demo.State.Bars);
    if (pair > 0) Step(demo, pair);
    DrawChart(demo);
    return pair > 0;
}

// The last exchange taken back; at the sort's start nothing changes, and
// false.
bool StepBack(Demo& demo) {
    const int pair = TakeBackExchange(demo.State.Run);
    if (pair == 0) return false;
    Step(demo, pair);
    DrawChart(demo);
    return true;
}

}  // namespace

Resumed PauseSort(Demo& demo, SortControl control, int* left) {
    Console& con = demo.Con;
    SortRun& run = demo.State.Run;
    con.SetClockHeld(true);
    // What is marked and stepped from is what is shown.
    if (!run.ChartShown) DrawChart(demo);
    const SortPoint paused_at = run.At;
    bool stepped = false;
    if (control == SortControl::Pause) {
        ShowPaused(demo);
        Announce(demo, PausedWords(demo.State));
        control = ReadSortKey(demo);
    }
    for (;;) {
        bool on = false;
        switch (control) {
            case SortControl::Pause: on = true; break;
            case SortControl::Stop: run.Stopped = on = true; break;
            case SortControl::StepOn:
                stepped = true;
                on = !StepOn(demo);
                break;
            case SortControl::StepBack: stepped = StepBack(demo) || stepped; break;
            case SortControl::Faster:
            case SortControl::Slower: ChangeDelay(demo, control, left); break;
            case SortControl::Counts: ToggleCounts(demo); break;
        }
        if (on) break;
        ShowPaused(demo);
        // The speed and counts keys have said what they changed.
        if (control == SortControl::StepOn || control == SortControl::StepBack) Announce(demo, PausedWords(demo.State));
        control = ReadSortKey(demo);
    }
    HidePaused(demo);
    con.SetClockHeld(false);
    // Steps that end where they started leave the sort as it was: what was
    // under way goes on, and is timed, as if it had not been paused.
    if (run.At == paused_at) stepped = false;
    return run.Stopped || stepped ? Resumed::Changed : Resumed::AsItWas;
}

}  // namespace sortdemo
