#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/random_source.h"
#include "demo/bars.h"
#include "tests/support/memory_console.h"

namespace sortdemo {
namespace {

// The generator's reference output for its demonstration seed (state 42,
// stream 54).
TEST(RandomSource, GivesTheGeneratorsReferenceNumbers) {
    RandomSource random(42, 54);
    std::vector<std::uint32_t> got;
    for (int i = 0; i < 6; ++i) got.push_back(random.Next());
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e}));
}

// The first bars of the first two sets a seed draws, as --seed gives them
// on every build: a change of the generator or of the mapping onto 1..70
// and 1..14 shows here.  Worked out apart from this code.
TEST(RandomSource, ASeedDrawsTheSameSetsInTheSameOrder) {
    struct Case {
        std::uint32_t seed;
        std::vector<Bar> first, second;  // bars 1..5 of each
    };
    const Case cases[] = {
        {0, {{28, 9}, {69, 8}, {52, 7}, {17, 7}, {17, 13}}, {{4, 1}, {29, 5}, {10, 7}, {16, 3}, {7, 7}}},
        {1987, {{28, 13}, {18, 10}, {38, 14}, {49, 2}, {55, 12}}, {{29, 9}, {66, 10}, {54, 8}}},
        {4294967295, {{8, 13}, {56, 13}, {53, 13}, {58, 10}, {43, 1}}, {{37, 1}, {5, 4}, {1, 3}, {67, 14}, {61, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        MemoryConsole con(c.seed);
        Demo demo{DemoState{}, con};
        for (const std::vector<Bar>* expected : {&c.first, &c.second}) {
            FillBars(demo);
            for (std::size_t i = 0; i < expected->size(); ++i)
                EXPECT_EQ(demo.State.Bars[static_cast<int>(i) + 1], (*expected)[i]) << "bar " << i + 1;
        }
    }
}

}  // namespace
}  // namespace sortdemo
