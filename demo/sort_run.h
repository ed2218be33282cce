// A sort run as a sequence of exchanges that can be taken back: where the
// run stands (pass, the pair it compares next, its counts) and where it
// stood after each exchange made, so that a paused sort can step on and
// back and then go on to make the same exchanges again.  The run keeps the
// books only; the caller exchanges the bars (SwapBars) and draws them.
#pragma once

#include <cstdint>
#include <vector>

namespace sortdemo {

struct BarSet;

enum class SortMethod : std::uint8_t {
    Bubble,      // passes until a pass exchanges nothing
    BruteForce,  // always 45 passes
};

struct SortCounts {
    int Pass = 1;          // the pass under way, counted from 1
    long Comparisons = 0;  // pairs compared so far
    long Exchanges = 0;    // exchanges made so far
    bool operator==(const SortCounts&) const = default;
};

// Where a run stands between two comparisons.
struct SortPoint {
    SortCounts Counts;
    int Next = 1;                // the pair to compare next: bars Next and Next + 1
    bool PassExchanged = false;  // an exchange was made in this pass
    int LastCompared = 0;        // the upper bar of the last pair compared; 0 before the first
    bool Done = false;           // the sort has ended
    bool operator==(const SortPoint&) const = default;
};

struct SortRun {
    SortMethod Method = SortMethod::Bubble;
    SortPoint At;
    // Where the run stood right after each exchange, the first one first.
    std::vector<SortPoint> After;
    // Set by the keys that control the run while it is under way: Esc, or
    // the input gone, and the sort ends without its prompt.
    bool Stopped = false;
    // The chart on the screen is whole and shows the bars as they stand:
    // not while it is being drawn, nor between an exchange and its chart.
    bool ChartShown = false;
    // Paused by its user (the marks, the paused line and the delay shown),
    // and at its completion prompt.
    bool Paused = false;
    bool AtPrompt = false;
};

// A run of `method` at its start, before the first comparison.
void StartRun(SortRun& run, SortMethod method);
// Compares pairs from where the run stands until a pair is out of order,
// and counts its exchange as made: returns the upper bar of the pair, for
// the caller to exchange with the one below.  Returns 0, with Done set, once
// the method has no exchange left to make; the counts are then the run's
// totals.
int NextExchange(SortRun& run, const BarSet& bars);
// Takes the last exchange back: the run stands again where it stood right
// after the exchange before it (or at its start).  Returns the upper bar of
// the pair, for the caller to exchange back, or 0 at the start.
int TakeBackExchange(SortRun& run);

}  // namespace sortdemo
