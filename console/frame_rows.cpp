// The frame writer's plan for the rows a frame changes: the order they are
// drawn in, and whether two neighbouring rows are scrolled within a region
// of their own first, tried each way and then drawn the way that took fewest
// bytes.
#include <algorithm>
#include <array>
#include <string>

#include "console/frame_writer.h"

namespace sortdemo {

// Where the cursor and the pen are after one row decides what the next
// costs, and an exchange of two neighbouring rows moves one row's content
// to the other, which a scroll of the two does in a few bytes: a few rows
// are drawn in each order, with each such scroll and without, and then for
// real in the plan that took fewest bytes (the first of them on a tie: no
// scroll, the rows top down).
void FrameWriter::DrawRows(const Frame& grid, const int* rows, int count, std::string& out) {
    const int cols = std::min(window_cols_, ScreenColumns);
    if (count >= 2 && count <= MostRowsOrdered) {
        std::array<Scroll, 1 + 2 * (MostRowsOrdered - 1)> scrolls{};
        int plans = 1;
        if (CanScroll()) {
            for (int i = 0; i + 1 < count; ++i) {
                if (rows[i + 1] != rows[i] + 1) continue;
                scrolls[static_cast<std::size_t>(plans++)] = Scroll{rows[i], true};
                scrolls[static_cast<std::size_t>(plans++)] = Scroll{rows[i], false};
            }
        }
        std::array<int, MostRowsOrdered> best_order{};
        Scroll best_scroll;
        std::size_t fewest = static_cast<std::size_t>(-1);
        const Place start = Here();
        // A scroll changes what two rows show; tried, they are put back.
        std::array<Cell, 2 * ScreenColumns> kept{};
        trying_ = true;
        for (int p = 0; p < plans; ++p) {
            const Scroll scroll = scrolls[static_cast<std::size_t>(p)];
            Cell* pair = shown_.data() + static_cast<std::ptrdiff_t>((scroll.top - 1) * ScreenColumns);
            if (scroll.top != 0) std::copy(pair, pair + kept.size(), kept.begin());
            std::array<int, MostRowsOrdered> order{};
            std::copy(rows, rows + count, order.begin());
            do {
                trial_.clear();
                DrawPlan(grid, scroll, order.data(), count, trial_);
                if (trial_.size() < fewest) {
                    fewest = trial_.size();
                    best_order = order;
                    best_scroll = scroll;
                }
                GoBack(start);
                if (scroll.top != 0) std::copy(kept.begin(), kept.end(), pair);
            } while (std::next_permutation(order.begin(), order.begin() + count));
        }
        trying_ = false;
        DrawPlan(grid, best_scroll, best_order.data(), count, out);
    } else {
        DrawPlan(grid, Scroll{}, rows, count, out);
    }
    // Every cell now looks as the grid's does; kept as the grid has it, a
    // row compares equal next time unless it changes.
    for (int i = 0; i < count; ++i) {
        const auto start = static_cast<std::size_t>((rows[i] - 1) * ScreenColumns);
        std::copy(grid.data() + start, grid.data() + start + cols, shown_.data() + start);
    }
}

// A scroll needs the region and its scrolls seen to work, blank rows that
// come in black, and a pen known on black; and a last
// column that does not wrap at once, which at the region's foot would
// scroll it.
bool FrameWriter::CanScroll() const {
    return !codes_.whole_region.empty() && !codes_.scroll_down.empty() && !codes_.scroll_up.empty() &&
           codes_.erase_paints_pen && !codes_.scrolls_at_last_cell && pen_ != NoPen && PenBack(pen_) == 0;
}

// The rows in this order, after the scroll if there is one: the two rows
// of its region drawn within it, the region then made the whole window
// again, and the other rows after.  Inside the region no move leaves it,
// and no line feed is sent on its bottom row.
void FrameWriter::DrawPlan(const Frame& grid, Scroll scroll, const int* order, int count, std::string& out) {
    if (scroll.top != 0) {
        ScrollRows(grid, scroll, out);
        for (int i = 0; i < count; ++i)
            if (scroll.Holds(order[i])) DrawRow(grid, order[i], out);
        out += codes_.whole_region;
        col_ = row_ = 1;
    }
    for (int i = 0; i < count; ++i)
        if (!scroll.Holds(order[i])) DrawRow(grid, order[i], out);
}

void FrameWriter::ScrollRows(const Frame& grid, Scroll scroll, std::string& out) {
    const int top = scroll.top;
    out += codes_.region[static_cast<std::size_t>(top)];
    col_ = row_ = 1;
    // The blank row comes in where the cursor scrolls it: the cursor goes
    // to the first cell of that row that will differ from a blank.
    const int blank_row = scroll.down ? top : top + 1;
    const Cell blank{' ', static_cast<std::uint8_t>(pen_), 0};
    const Cell* want = grid.data() + static_cast<std::ptrdiff_t>((blank_row - 1) * ScreenColumns);
    const int cols = std::min(window_cols_, ScreenColumns);
    int col = 0;
    while (col < cols && Alike(blank, want[col])) ++col;
    MoveTo(want, col == cols ? 0 : col, blank_row, out);
    out += scroll.down ? codes_.scroll_down : codes_.scroll_up;

    // What the two rows show now; a blank that came in was drawn in no
    // foreground the writer knows.
    const auto at = [](int row) { return static_cast<std::size_t>((row - 1) * ScreenColumns); };
    const std::size_t from = at(scroll.down ? top : top + 1);
    const std::size_t to = at(scroll.down ? top + 1 : top);
    std::copy_n(shown_.begin() + static_cast<std::ptrdiff_t>(from), ScreenColumns,
                shown_.begin() + static_cast<std::ptrdiff_t>(to));
    std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(from), ScreenColumns, blank);
    if (trying_) return;
    std::copy_n(ink_.begin() + static_cast<std::ptrdiff_t>(from), ScreenColumns,
                ink_.begin() + static_cast<std::ptrdiff_t>(to));
    std::fill_n(ink_.begin() + static_cast<std::ptrdiff_t>(from), ScreenColumns, NoInk);
}

void FrameWriter::DrawRow(const Frame& grid, int row, std::string& out) {
    const auto start = static_cast<std::size_t>((row - 1) * ScreenColumns);
    DrawChanges(grid.data() + start, shown_.data() + start, row, std::min(window_cols_, ScreenColumns), out);
}

}  // namespace sortdemo
