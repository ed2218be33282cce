#include "demo/sort_run.h"

#include "demo/demo_state.h"

namespace sortdemo {

void StartRun(SortRun& run, SortMethod method) {
    run = SortRun{};
    run.Method = method;
}

int NextExchange(SortRun& run, const BarSet& bars) {
    SortPoint& at = run.At;
    while (!at.Done) {
        if (at.Next == BarCount) {
            // The end of a pass: Bubble Sort ends after one without an
            // exchange, Brute Force Bubble after its 45th.
            const bool last = run.Method == SortMethod::Bubble ? !at.PassExchanged : at.Counts.Pass == BarCount;
            if (last) {
                at.Done = true;
                break;
            }
            ++at.Counts.Pass;
            at.Next = 1;
            at.PassExchanged = false;
        }
        const int i = at.Next++;
        ++at.Counts.Comparisons;
        at.LastCompared = i;
        // Strictly shorter: bars of equal length keep their order.
        if (bars[i + 1].Len < bars[i].Len) {
            ++at.Counts.Exchanges;
            at.PassExchanged = true;
            run.After.push_back(at);
            return i;
        }
    }
    return 0;
}

int TakeBackExchange(SortRun& run) {
    if (run.After.empty()) return 0;
    const int pair = run.After.back().LastCompared;
    run.After.pop_back();
    run.At = run.After.empty() ? SortPoint{} : run.After.back();
    return pair;
}

}  // namespace sortdemo
