#include "bench/frame_limit.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <tuple>

#include "console/cp437.h"

namespace sortdemo::bench {

namespace {

constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max() / 4;
constexpr int SgrBytes = 5;  // ESC [ 3 n m or ESC [ 9 n m
constexpr int ElBytes = 3;   // ESC [ K
constexpr int MostOrdered = 4;

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
// ESC [ n final, where n = 1 may be left out.
int CsiBytes(int n, bool one_implied) { return (n == 1 && one_implied) ? 3 : 3 + Digits(n); }

bool Blank(const Cell& c) { return c.code == ' '; }
bool Alike(const Cell& a, const Cell& b) { return a == b || (Blank(a) && Blank(b)); }

int GlyphBytes(unsigned char code) { return static_cast<int>(Cp437GlyphUtf8(code).size()); }

}  // namespace

int MoveBytes(int row, int col, int to_row, int to_col) {
    if (row == to_row && col == to_col) return 0;
    int best = 4 + Digits(to_row) + Digits(to_col);  // CUP
    if (row == 0) return best;
    // Along the row, the column kept by every move across rows.
    const auto along = [&]() {
        if (col == to_col) return 0;
        int b = 3 + Digits(to_col);  // HPA
        if (to_col == 1) b = 1;      // CR
        if (col != 0 && to_col > col) b = std::min(b, CsiBytes(to_col - col, true));
        if (col != 0 && to_col < col) b = std::min(b, to_col == col - 1 ? 1 : 3 + Digits(col - to_col));
        return b;
    };
    int vertical = 0;
    if (to_row > row) vertical = std::min(to_row - row, 3 + Digits(to_row - row));  // LF each, or CUD
    if (to_row < row) vertical = CsiBytes(row - to_row, true);                      // CUU
    if (to_row != row) vertical = std::min(vertical, 3 + Digits(to_row));            // VPA
    return std::min(best, vertical + along());
}

FrameLimit::FrameLimit(bool repeat, const Frame& shown) : repeat_(repeat), shown_(shown) {
    states_.push_back(State{0, 0, -1, 0});
}

std::uint64_t FrameLimit::Bytes() const {
    std::uint64_t best = Never;
    for (const State& s : states_) best = std::min(best, s.bytes);
    return best;
}

// One left-to-right pass over the row from any of `from`: the cells that
// differ made as `want` has them.  Returns where each way of doing it
// leaves the cursor and the pen.
std::vector<FrameLimit::State> FrameLimit::DrawRow(const std::vector<State>& from, const Cell* want,
                                                   const Cell* have, int row) const {
    constexpr int Cols = ScreenColumns;
    int first = 0;
    while (first < Cols && Alike(have[first], want[first])) ++first;
    if (first == Cols) return from;
    int last = Cols - 1;
    while (Alike(have[last], want[last])) --last;
    // The pens worth having: those the states come with, and the row's.
    std::array<bool, 17> useful{};
    for (const State& s : from) useful[static_cast<std::size_t>(s.pen + 1)] = true;
    for (int x = 0; x < Cols; ++x)
        if (!Blank(want[x])) useful[static_cast<std::size_t>(want[x].colour + 1)] = true;
    std::vector<int> pens;
    for (int p = -1; p < 16; ++p)
        if (useful[static_cast<std::size_t>(p + 1)]) pens.push_back(p);
    // best[x][pen][rep]: the cursor at column x (0-based), every changed
    // cell before x made; rep: the cell before x was just written.
    std::array<std::array<std::uint64_t, 2>, 17> none{};
    for (auto& pen : none) pen.fill(Never);
    std::vector<std::array<std::array<std::uint64_t, 2>, 17>> best(Cols + 1, none);
    const auto relax = [&](int x, int pen, int rep, std::uint64_t bytes) {
        std::uint64_t& b = best[static_cast<std::size_t>(x)][static_cast<std::size_t>(pen + 1)][static_cast<std::size_t>(rep)];
        b = std::min(b, bytes);
    };
    for (const State& s : from)
        for (int x = 0; x <= first; ++x)
            relax(x, s.pen, 0, s.bytes + static_cast<std::uint64_t>(MoveBytes(s.row, s.col, row, x + 1)));
    // The next changed cell from x on, or Cols.
    std::array<int, Cols + 1> next_changed{};
    next_changed[Cols] = Cols;
    for (int x = Cols - 1; x >= 0; --x) next_changed[static_cast<std::size_t>(x)] = Alike(have[x], want[x]) ? next_changed[static_cast<std::size_t>(x + 1)] : x;
    std::array<int, Cols + 1> blank_to_end{};  // whether want is blank from x to the end
    blank_to_end[Cols] = 1;
    for (int x = Cols - 1; x >= 0; --x) blank_to_end[static_cast<std::size_t>(x)] = blank_to_end[static_cast<std::size_t>(x + 1)] && Blank(want[x]);

    std::map<std::pair<int, int>, std::uint64_t> ends;  // (col, pen) -> bytes
    const auto end_at = [&](int x, int pen, std::uint64_t bytes) {
        auto [it, added] = ends.emplace(std::make_pair(x, pen), bytes);
        if (!added) it->second = std::min(it->second, bytes);
    };
    for (int x = 0; x <= Cols; ++x) {
        for (const int pen : pens) {
            // SGR first: a state reached by changing the pen here.
            std::uint64_t here = std::min(best[static_cast<std::size_t>(x)][static_cast<std::size_t>(pen + 1)][0],
                                          best[static_cast<std::size_t>(x)][static_cast<std::size_t>(pen + 1)][1]);
            if (here >= Never) continue;
            for (const int other : pens)
                if (other >= 0 && other != pen) relax(x, other, 0, here + SgrBytes);
        }
        for (const int pen : pens) {
            for (int rep = 0; rep < 2; ++rep) {
                const std::uint64_t bytes = best[static_cast<std::size_t>(x)][static_cast<std::size_t>(pen + 1)][static_cast<std::size_t>(rep)];
                if (bytes >= Never) continue;
                if (x > last) {
                    end_at(x, pen, bytes);
                    continue;
                }
                if (x == Cols) continue;
                const Cell& cell = want[x];
                const bool writable = pen >= 0 && (Blank(cell) || cell.colour == pen);
                if (writable) relax(x + 1, pen, 1, bytes + static_cast<std::uint64_t>(GlyphBytes(cell.code)));
                if (repeat_ && rep == 1 && x > 0) {
                    const Cell& g = want[x - 1];
                    for (int k = 1; x + k <= Cols; ++k) {
                        const Cell& c = want[x + k - 1];
                        if (c.code != g.code || !(Blank(c) || c.colour == pen)) break;
                        relax(x + k, pen, 1, bytes + static_cast<std::uint64_t>(CsiBytes(k, false)));
                    }
                }
                // Past cells already right, to the next changed one.
                const int y = next_changed[static_cast<std::size_t>(x)];
                if (y > x) {
                    if (y > last) {
                        end_at(x, pen, bytes);
                    } else {
                        const int move = std::min(CsiBytes(y - x, true), 3 + Digits(y + 1));
                        relax(y, pen, 0, bytes + static_cast<std::uint64_t>(move));
                    }
                }
                if (pen < 0) continue;
                if (blank_to_end[static_cast<std::size_t>(x)]) end_at(x, pen, bytes + ElBytes);
                // ECH over blanks, then on to the next cell that differs.
                for (int k = 1; x + k <= Cols && Blank(want[x + k - 1]); ++k) {
                    const int after = next_changed[static_cast<std::size_t>(x + k)];
                    const std::uint64_t erased = bytes + static_cast<std::uint64_t>(CsiBytes(k, true));
                    if (after > last)
                        end_at(x, pen, erased);
                    else
                        relax(after, pen, 0, erased + static_cast<std::uint64_t>(std::min(CsiBytes(after - x, true), 3 + Digits(after + 1))));
                }
            }
        }
    }
    std::vector<State> out;
    for (const auto& [where, bytes] : ends) out.push_back(State{row, where.first + 1, where.second, bytes});
    return out;
}

namespace {

// Keeps the cheapest of each place and pen.
std::vector<FrameLimit::State> Merge(const std::vector<FrameLimit::State>& states) {
    std::map<std::tuple<int, int, int>, std::uint64_t> best;
    for (const FrameLimit::State& s : states) {
        auto [it, added] = best.emplace(std::make_tuple(s.row, s.col, s.pen), s.bytes);
        if (!added) it->second = std::min(it->second, s.bytes);
    }
    std::vector<FrameLimit::State> out;
    for (const auto& [key, bytes] : best)
        out.push_back(FrameLimit::State{std::get<0>(key), std::get<1>(key), std::get<2>(key), bytes});
    return out;
}

// In a plan, the region set and scrolled, and made the whole screen again.
constexpr int ScrollItem = -2;
constexpr int ResetItem = -1;

}  // namespace

// The region set (ESC [ t ; b r, which homes the cursor), the cursor to the
// row that scrolls (any column) and RI or LF there; a pen is needed, whose
// background comes in.
std::vector<FrameLimit::State> FrameLimit::Scrolled(const std::vector<State>& from, const Scroll& scroll) const {
    const int at = scroll.down ? scroll.top : scroll.bottom;
    const std::uint64_t region = 4 + static_cast<std::uint64_t>(Digits(scroll.top) + Digits(scroll.bottom));
    const std::uint64_t index = scroll.down ? 2 : 1;  // ESC M, LF
    std::vector<State> out;
    for (const State& s : from) {
        for (int pen = s.pen < 0 ? 0 : s.pen; pen <= (s.pen < 0 ? 15 : s.pen); ++pen) {
            const std::uint64_t bytes = s.bytes + (pen != s.pen ? SgrBytes : 0) + region + index;
            for (int col = 1; col <= ScreenColumns; ++col)
                out.push_back(State{at, col, pen, bytes + static_cast<std::uint64_t>(MoveBytes(1, 1, at, col))});
        }
    }
    return Merge(out);
}

// Every order of the rows (and, with a scroll, of its two steps: the rows
// of the region after it, and only they before the region is reset) from
// the states before the frame; the states each leaves, added to `after`.
void FrameLimit::Plans(const std::vector<int>& rows, const Frame& frame, const Scroll* scroll,
                       std::vector<State>& after) const {
    Frame have = shown_;
    std::vector<int> items = rows;
    if (scroll != nullptr) {
        const auto row_at = [&](int row) { return have.begin() + static_cast<std::ptrdiff_t>((row - 1) * ScreenColumns); };
        const Cell blank{' ', 7};
        if (scroll->down) {
            std::copy_backward(row_at(scroll->top), row_at(scroll->bottom), row_at(scroll->bottom + 1));
            std::fill(row_at(scroll->top), row_at(scroll->top + 1), blank);
        } else {
            std::copy(row_at(scroll->top + 1), row_at(scroll->bottom + 1), row_at(scroll->top));
            std::fill(row_at(scroll->bottom), row_at(scroll->bottom + 1), blank);
        }
        items.push_back(ScrollItem);
        items.push_back(ResetItem);
    }
    std::sort(items.begin(), items.end());
    const bool every_order = rows.size() <= MostOrdered;
    do {
        if (scroll != nullptr) {
            bool inside = false, valid = true, scrolled = false;
            for (const int item : items) {
                if (item == ScrollItem) scrolled = inside = true;
                if (item == ResetItem) {
                    valid = valid && scrolled;
                    inside = false;
                }
                const bool in_region = item > 0 && item >= scroll->top && item <= scroll->bottom;
                if (item > 0 && (inside ? !in_region : in_region && !scrolled)) valid = false;
            }
            if (!valid) continue;
        }
        std::vector<State> states = states_;
        for (const int item : items) {
            if (item == ScrollItem) {
                states = Scrolled(states, *scroll);
            } else if (item == ResetItem) {
                for (State& s : states) s = State{1, 1, s.pen, s.bytes + 3};  // ESC [ r
                states = Merge(states);
            } else {
                const auto start = static_cast<std::size_t>((item - 1) * ScreenColumns);
                states = Merge(DrawRow(states, frame.data() + start, have.data() + start, item));
            }
        }
        after.insert(after.end(), states.begin(), states.end());
    } while (every_order && std::next_permutation(items.begin(), items.end()));
}

void FrameLimit::Next(const Frame& frame) {
    std::vector<int> rows;
    for (int row = 1; row <= ScreenRows; ++row) {
        const auto start = static_cast<std::size_t>((row - 1) * ScreenColumns);
        for (int x = 0; x < ScreenColumns; ++x)
            if (!Alike(shown_[start + static_cast<std::size_t>(x)], frame[start + static_cast<std::size_t>(x)])) {
                rows.push_back(row);
                break;
            }
    }
    if (rows.empty()) return;
    std::vector<State> after;
    Plans(rows, frame, nullptr, after);
    // A scroll by a row, either way, of any run of neighbouring rows that
    // change.
    if (rows.size() <= MostOrdered) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t j = i + 1; j < rows.size() && rows[j] == rows[i] + static_cast<int>(j - i); ++j) {
                for (const bool down : {true, false}) {
                    const Scroll scroll{rows[i], rows[j], down};
                    Plans(rows, frame, &scroll, after);
                }
            }
        }
    }
    states_ = Merge(after);
    shown_ = frame;
}

}  // namespace sortdemo::bench
