// A sort's screen on the window the console has: which rows the window
// shows, and the screen drawn again in the other layout when the window
// changes its rows while the sort runs, stands paused or waits at its
// completion prompt.
#pragma once

#include "demo/demo_state.h"

namespace sortdemo {

// Chooses the rows the window shows.  Where it shows all 50, every row as
// it is.  At half height, rows 1 to 23 (the chart), and under them the
// lines of rows 47 to 50 that the rows left hold: all four, in their order,
// where there are four rows or more; otherwise those shown at the moment,
// the completion prompt first, then the paused line, the counts and the
// delay, in their order on the screen.
void ShowSortRows(Demo& demo);

// While it lives, a change of the window's rows draws the sort's screen
// again in the layout for the new rows: the chart as the bars stand, and
// the marks of a paused sort; the lines keep their rows, and the cursor and
// colours are put back, so that what was under way goes on where it was.
// It shows the rows of the screen as they are again at its end.
class SortScreen {
public:
    explicit SortScreen(Demo& demo);
    ~SortScreen();
    SortScreen(const SortScreen&) = delete;
    SortScreen& operator=(const SortScreen&) = delete;

private:
    Demo& demo_;
};

}  // namespace sortdemo
