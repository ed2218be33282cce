// Shared fixtures of the logic tests: a demo on the in-memory console, and
// helpers to build bar sets and read charts back off the screen.
#pragma once

#include <string>
#include <vector>

#include "console/line_editor.h"
#include "tests/support/memory_console.h"
#include "demo/demo_state.h"

namespace sortdemo::testing {

inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A bar set from lengths; colours are 1..14 in turn unless given.
inline BarSet MakeBars(const std::vector<int>& lengths, const std::vector<int>& colours = {}) {
    BarSet set;
    for (int i = 1; i <= BarCount; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        set[i].Len = static_cast<std::int16_t>(lengths.at(k));
        set[i].Color = static_cast<std::int16_t>(colours.empty() ? (i - 1) % BarColorCount + 1 : colours.at(k));
    }
    return set;
}

inline std::vector<int> Ascending() {
    std::vector<int> v;
    for (int len = 1; len <= 45; ++len) v.push_back(len);
    return v;
}

inline std::vector<int> Descending() {
    std::vector<int> v;
    for (int len = 45; len >= 1; --len) v.push_back(len);
    return v;
}

// Pairs of bars whose upper bar is longer: the exchanges a sort of
// neighbours makes on that set.
inline long Inversions(const BarSet& bars) {
    long n = 0;
    for (int i = 1; i <= BarCount; ++i)
        for (int j = i + 1; j <= BarCount; ++j) n += bars[j].Len < bars[i].Len;
    return n;
}

// The chart as it stands on the screen: each row's run of bar cells from
// column 1, and the colour of its first cell.
inline std::vector<Bar> ChartOnScreen(const MemoryConsole& con) {
    std::vector<Bar> chart;
    for (int row = 1; row <= BarCount; ++row) {
        int len = 0;
        while (len < 80 && con.Screen().At(len + 1, row).code == 2) ++len;
        chart.push_back(Bar{static_cast<std::int16_t>(len), static_cast<std::int16_t>(con.ColourAt(1, row))});
    }
    return chart;
}

// A console that keeps a copy of the chart at every refresh, that is after
// every drawing of the chart.
class ChartRecorder : public MemoryConsole {
public:
    using MemoryConsole::MemoryConsole;
    void Refresh(const KeySet& watched) override {
        MemoryConsole::Refresh(watched);
        charts.push_back(ChartOnScreen(*this));
    }
    std::vector<std::vector<Bar>> charts;
};

// The bytes of `count` cells from a position on, blanks included.
inline std::string Cells(const MemoryConsole& con, int col, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int p = (row - 1) * 80 + (col - 1) + i;
        text += static_cast<char>(con.Screen().At(p % 80 + 1, p / 80 + 1).code);
    }
    return text;
}

inline std::vector<Bar> AsVector(const BarSet& set) { return {set.items.begin(), set.items.end()}; }

}  // namespace sortdemo::testing
