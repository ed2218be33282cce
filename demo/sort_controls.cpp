/*
 * Runs out a sort's waits while acting on its control keys, and words its progress for the
 * listener. A key is handled inside the wait, which then goes on with the time left unless the
 * sort was stopped or changed.
 */
#include "demo/sort_controls.h"

#include <algorithm>
#include <optional>
#include <string>

#include "demo/sort_keys.h"
#include "demo/sort_pause.h"
#include "demo/sort_settings.h"

namespace sortdemo {

bool WaitOutPause(Demo& demo, int ms, int tone_hz) {
    Console& con = demo.Con;
    int left = std::max(ms, 0);
    for (;;) {
        if (left > 0) left = con.PauseMs(left, SortKeys());
        const std::optional<SortControl> control = TakeSortKey(demo);
        if (!control) {
            // Even a wait of 0 ms gets here only after the control keys already typed are taken.
            if (left <= 0) return true;
            continue;
        }
        // Null during a tone, whose length is not a row's delay to be changed.
        int* const row_left = tone_hz > 0 ? nullptr : &left;
        switch (*control) {
            case SortControl::Stop: demo.State.Run.Stopped = true; return false;
            case SortControl::Faster:
            case SortControl::Slower: ChangeDelay(demo, *control, row_left); break;
            case SortControl::Counts: ToggleCounts(demo); break;
            case SortControl::Pause:
            case SortControl::StepOn:
            case SortControl::StepBack:
                // Silent through the pause, then on for the rest: 40 ms when the key came 20 ms
                // into 60.
                if (tone_hz > 0) con.ToneOff();
                if (PauseSort(demo, *control, row_left) == Resumed::Changed) return false;
                if (tone_hz > 0 && left > 0) con.ToneOn(tone_hz);
                break;
        }
    }
}

void AnnounceProgress(Demo& demo) {
    if (!demo.Ears) return;
    const SortCounts& counts = demo.State.Run.At.Counts;
    demo.Ears->AnnounceProgress("Pass " + std::to_string(counts.Pass) + ", " + std::to_string(counts.Exchanges) +
                                " exchanges so far.");
}

}  // namespace sortdemo
