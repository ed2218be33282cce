#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cell_screen.h"
#include "console/cp437.h"

namespace sortdemo {
namespace {

Frame Filled() {
    Frame frame;
    frame.fill(Cell{' ', 7});
    return frame;
}

void Change(Frame& frame, int col, int row) {
    frame[static_cast<std::size_t>((row - 1) * 80 + col - 1)] = Cell{2, 12};
}

TEST(ChangedSpans, FirstToLastChangedCellOfEachRow) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changed;  // (col, row)
        int rows;
        std::vector<RowSpan> spans;
    };
    const Case cases[] = {
        {"no change", {}, 50, {}},
        {"one cell", {{40, 10}}, 50, {{10, 40, 40}}},
        {"first and last column", {{1, 3}, {80, 3}}, 50, {{3, 1, 80}}},
        {"first column alone", {{1, 1}}, 50, {{1, 1, 1}}},
        {"last column of the last row", {{80, 50}}, 50, {{50, 80, 80}}},
        {"rows in order", {{5, 20}, {7, 2}, {6, 20}}, 50, {{2, 7, 7}, {20, 5, 6}}},
        {"rows beyond a shorter window", {{1, 48}, {2, 49}, {3, 50}}, 48, {{48, 1, 1}}},
    };
    for (const Case& c : cases) {
        const Frame before = Filled();
        Frame now = before;
        for (auto [col, row] : c.changed) Change(now, col, row);
        EXPECT_EQ(ChangedSpans(before, now, c.rows), c.spans) << c.name;
    }
}

TEST(Cp437, GlyphsStandInsAndColourOrder) {
    EXPECT_EQ(Cp437ToUtf8("\x02\xb0\xba\xbb\xbc\xc8\xc9\xcd\x11 A"), "☻░║╗╝╚╔═◄ A");
    std::string ascii;
    for (int code : {2, 176, 186, 187, 188, 200, 201, 205, 0x11, 65, 0x80})
        ascii += AsciiStandIn(static_cast<unsigned char>(code));
    EXPECT_EQ(ascii, "@:|++++=<A?");
    // PC blue (1) is ANSI blue (4), PC brown (6) ANSI yellow (3); bright stays.
    EXPECT_EQ(PcToAnsiColour(1), 4);
    EXPECT_EQ(PcToAnsiColour(6), 3);
    EXPECT_EQ(PcToAnsiColour(12), 9);
    EXPECT_EQ(PcToAnsiColour(15), 15);
}

}  // namespace
}  // namespace sortdemo
