// NO_COLOR, set and not empty, asks a program for no colours: the demo is
// then drawn as on a terminal without any, every cell in the terminal's own
// colours and the PC's bright colours as bold; set but empty, it asks
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/demo_screen.h"

namespace sortdemo::e2e {
namespace {

// Every cell of the screen in the terminal's own colours, or the first one
// that is not.
AssertionResult NoCellColoured(const PtyTerminal& term) {
    for (int row = 1; row <= 50; ++row)
        for (int col = 1; col <= 80; ++col)
            if (const CellInfo cell = term.Cell(col, row); cell.fg != DefaultColour || cell.bg != DefaultColour)
                return AssertionFailure() << "the cell at " << col << "," << row << " ('" << cell.text
                                          << "') has colour " << cell.fg << " on " << cell.bg;
    return AssertionSuccess();
}

TEST(NoColour, SetAndNotEmptyDrawsAsOnATerminalWithoutColours) {
    Chart sorted = SeedCharts(KnownSeed, 1)[0];
    std::stable_sort(sorted.begin(), sorted.end(), [](const ChartBar& a, const ChartBar& b) { return a.len < b.len; });
    for (const bool colours : {false, true}) {
        SCOPED_TRACE(colours ? "NO_COLOR empty" : "NO_COLOR=1");
        LaunchOptions options = DemoOptions();
        options.env.push_back({"NO_COLOR", colours ? "" : "1"});
        Demo demo(options);
        ASSERT_TRUE(RowReads(demo.term, 16, MenuPrompt));
        EXPECT_TRUE(RowsRead(demo.term, 1, MenuRows()));
        if (colours) {
            EXPECT_EQ(demo.term.Cell(1, 1).bg, 0);
        } else {
            EXPECT_TRUE(NoCellColoured(demo.term));
            // The menu's text is the PC's bright white.
            EXPECT_TRUE(demo.term.Cell(8, 2).bold);
        }

        demo.term.Send("1\r");
        ASSERT_TRUE(SortCompleted(demo.term));
        const std::optional<Chart> chart = ReadChart(demo.term);
        ASSERT_TRUE(chart.has_value()) << demo.term.ScreenText();
        if (colours) {
            EXPECT_EQ(*chart, sorted) << Describe(*chart);
        } else {
            EXPECT_TRUE(NoCellColoured(demo.term));
            for (int row = 1; row <= ChartRows; ++row) {
                const ChartBar& want = sorted[static_cast<std::size_t>(row - 1)];
                EXPECT_EQ((*chart)[static_cast<std::size_t>(row - 1)].len, want.len) << "row " << row;
                EXPECT_EQ(demo.term.Cell(1, row).bold, want.colour >= 8) << "row " << row;
            }
        }
        demo.term.Send("\r0\r");
        EXPECT_EQ(DescribeWaitStatus(demo.term.WaitForExit()), "exited with 0");
    }
}

}  // namespace
}  // namespace sortdemo::e2e
