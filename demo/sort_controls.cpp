#include "demo/sort_controls.h"

#include <algorithm>
#include <optional>
#include <string>

#include "demo/bars.h"

namespace sortdemo {

namespace {

using Control = SortControl;

// What a key read by a running sort does: a control key's own, or, for the
// input closed, Stop.
Control ControlOf(Key key) { return SortControlOf(key).value_or(Control::Stop); }

// Writes `text` from column 1 of `row`, blanking the rest of what was there
// up to column 79 (writing in column 80 of the last row would scroll), in
// the controls' colour; the cursor and colour are put back, so that a
// drawing under way goes on as if nothing had been written.
void WriteLine(Console& con, int row, const std::string& text) {
    const int col = con.CursorColumn(), at_row = con.CursorRow(), colour = con.Foreground();
    con.SetForeground(ControlsColour);
    con.MoveCursor(1, row);
    std::string line = text.substr(0, Console::Columns - 1);
    line.resize(Console::Columns - 1, ' ');
    con.WriteText(line);
    con.SetForeground(colour);
    con.MoveCursor(col, at_row);
}

// The free column right of the longest bar, one blank away from it.  It lies
// within the columns that every drawing of a row blanks, so a redraw takes
// the marks away.
int MarkColumn(const BarSet& bars) {
    int longest = 0;
    for (const Bar& bar : bars.items) longest = std::max<int>(longest, bar.Len);
    return std::min(longest, MaxBarLen) + 2;
}

void DrawMarks(Demo& demo, unsigned char mark) {
    Console& con = demo.Con;
    const int pair = demo.State.Run.At.LastCompared;
    if (pair == 0) return;
    const int col = con.CursorColumn(), row = con.CursorRow(), colour = con.Foreground();
    con.SetForeground(ControlsColour);
    for (int bar : {pair, pair + 1}) {
        con.MoveCursor(MarkColumn(demo.State.Bars), bar);
        con.WriteCell(mark);
    }
    con.SetForeground(colour);
    con.MoveCursor(col, row);
}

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
    DrawMarks(demo, CompareMark);
    ShowCounts(demo);
    WriteLine(con, PausedRow, "Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.");
    // As it is used: a delay below 0 is none.
    WriteLine(con, DelayRow, "Delay per row: " + std::to_string(std::max<int>(demo.State.DelayMs, 0)) + " ms");
}

void HidePaused(Demo& demo) {
    DrawMarks(demo, ' ');
    WriteLine(demo.Con, PausedRow, "");
    WriteLine(demo.Con, DelayRow, "");
}

void ToggleCounts(Demo& demo) {
    DemoState& s = demo.State;
    s.ShowCounts = !s.ShowCounts;
    if (s.ShowCounts) ShowCounts(demo);
    else WriteLine(demo.Con, CountsRow, "");
    const SortCounts& counts = s.Run.At.Counts;
    demo.Con.Announce(s.ShowCounts ? "Counts shown: pass " + std::to_string(counts.Pass) + ", " +
                                         std::to_string(counts.Comparisons) + " comparisons, " +
                                         std::to_string(counts.Exchanges) + " exchanges."
                                   : "Counts hidden.");
}

// A row's pause under way (`left` not null) becomes as long as the new
// delay would have made it.
void ChangeDelay(Demo& demo, Control control, int* left) {
    DemoState& s = demo.State;
    const int before = s.DelayMs;
    s.DelayMs = static_cast<std::int16_t>(control == Control::Faster ? ShorterDelay(before) : LongerDelay(before));
    if (left) *left = std::max(0, *left + std::max<int>(s.DelayMs, 0) - std::max(before, 0));
    demo.Con.Announce("Delay per row: " + std::to_string(std::max<int>(s.DelayMs, 0)) + " ms.");
}

// A step is one exchange and its chart, drawn at once; its tone sounds.
// Returns false when the sort has no exchange left: the chart is whole, and
// the sort ends.
bool StepOn(Demo& demo) {
    DemoState& s = demo.State;
    const int pair = NextExchange(s.Run, s.Bars);
    if (pair > 0) {
        ShowCounts(demo);
        SwapBars(demo, pair, pair + 1);
    }
    DrawBars(demo);
    return pair > 0;
}

// Returns false at the sort's start, where nothing changes.
bool StepBack(Demo& demo) {
    DemoState& s = demo.State;
    const int pair = TakeBackExchange(s.Run);
    if (pair == 0) return false;
    ShowCounts(demo);
    SwapBars(demo, pair, pair + 1);
    DrawBars(demo);
    return true;
}

// Holds the sort from the key that paused it until one makes it go on, or
// stop.  Returns whether the exchange under way is still to be shown to its
// end: not when the sort stopped, nor after a step.
bool Pause(Demo& demo, Key key, int* left) {
    Console& con = demo.Con;
    SortRun& run = demo.State.Run;
    con.SetClockHeld(true);
    run.Paused = true;
    // Paused between an exchange and the end of its chart, the chart is
    // finished at once: what is marked and stepped from is what is shown.
    if (!run.ChartShown) DrawBars(demo);
    const SortPoint paused_at = run.At;
    bool stepped = false;
    // Space or p only pauses; an arrow, n or b pauses and steps at once.
    if (ControlOf(key) == Control::Pause) {
        ShowPaused(demo);
        con.Announce(PausedWords(demo.State));
        key = con.ReadControlKey();
    }
    for (bool on = false; !on;) {
        switch (ControlOf(key)) {
            case Control::Pause: on = true; break;
            case Control::Stop: run.Stopped = true; on = true; break;
            case Control::StepOn:
                stepped = true;
                on = !StepOn(demo);
                break;
            case Control::StepBack: stepped = StepBack(demo) || stepped; break;
            case Control::Faster:
            case Control::Slower: ChangeDelay(demo, ControlOf(key), left); break;
            case Control::Counts: ToggleCounts(demo); break;
        }
        if (on) break;
        ShowPaused(demo);
        // The speed and counts keys have said what they changed.
        const Control done = ControlOf(key);
        if (done == Control::StepOn || done == Control::StepBack) con.Announce(PausedWords(demo.State));
        key = con.ReadControlKey();
    }
    HidePaused(demo);
    run.Paused = false;
    con.SetClockHeld(false);
    // Steps that end where they started leave the sort as it was: what was
    // under way (the chart and its pauses, the tone) goes on, and is timed,
    // as if it had not been paused.
    if (run.At == paused_at) stepped = false;
    return !run.Stopped && !stepped;
}

}  // namespace

int ShorterDelay(int ms) {
    const auto shorter = std::find_if(DelayLadder.rbegin(), DelayLadder.rend(), [ms](int step) { return step < ms; });
    return shorter == DelayLadder.rend() ? ms : *shorter;
}

int LongerDelay(int ms) {
    const auto longer = std::find_if(DelayLadder.begin(), DelayLadder.end(),
                                     [ms](int step) { return step > std::max(ms, 0); });
    return longer == DelayLadder.end() ? ms : *longer;
}

bool WaitOutPause(Demo& demo, int ms, int tone_hz) {
    Console& con = demo.Con;
    SortRun& run = demo.State.Run;
    if (run.Paused) {
        if (tone_hz > 0) con.PauseMs(ms);
        return true;
    }
    int left = std::max(ms, 0);
    for (;;) {
        if (left > 0) left = con.PauseMs(left);
        const std::optional<Key> key = con.TakeControlKey();
        if (!key) {
            if (left == 0) return true;
            continue;
        }
        const Control control = ControlOf(*key);
        int* const row_left = tone_hz > 0 ? nullptr : &left;
        switch (control) {
            case Control::Stop: run.Stopped = true; return false;
            case Control::Faster:
            case Control::Slower: ChangeDelay(demo, control, row_left); break;
            case Control::Counts: ToggleCounts(demo); break;
            case Control::Pause:
            case Control::StepOn:
            case Control::StepBack:
                if (tone_hz > 0) con.ToneOff();
                if (!Pause(demo, *key, row_left)) return false;
                if (tone_hz > 0 && left > 0) con.ToneOn(tone_hz);
                break;
        }
    }
}

void AnnounceProgress(Demo& demo) {
    const SortCounts& counts = demo.State.Run.At.Counts;
    demo.Con.AnnounceProgress("Pass " + std::to_string(counts.Pass) + ", " + std::to_string(counts.Exchanges) +
                              " exchanges so far.");
}

void DropControlKeys(Demo& demo) {
    while (const std::optional<Key> key = demo.Con.TakeControlKey())
        if (key->kind == Key::Closed) return;
}

void ShowCounts(Demo& demo) {
    if (!demo.State.ShowCounts) return;
    const SortCounts& counts = demo.State.Run.At.Counts;
    WriteLine(demo.Con, CountsRow,
              "Pass " + std::to_string(counts.Pass) + "   Comparisons " + std::to_string(counts.Comparisons) +
                  "   Exchanges " + std::to_string(counts.Exchanges));
}

}  // namespace sortdemo
